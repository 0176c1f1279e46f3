#pragma once

#include <mutex>
#include <string>
#include <vector>

// Stands in for the main window's bridge handler and records every text it receives.
class TMessageRecorder
{
public:
    TMessageRecorder();
    ~TMessageRecorder();
    TMessageRecorder(const TMessageRecorder &) = delete;
    TMessageRecorder &operator=(const TMessageRecorder &) = delete;

    std::vector<std::string> Texts();

private:
    std::mutex FLock;
    std::vector<std::string> FTexts;
};
