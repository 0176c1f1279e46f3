#pragma once

#include <mutex>
#include <string>
#include <vector>

// Records every debug line pushed while it lives, for tests that check what was logged; lines
// pushed before it was made are drained first and never seen.
class TDebugCapture
{
public:
    TDebugCapture();
    ~TDebugCapture();
    TDebugCapture(const TDebugCapture &) = delete;
    TDebugCapture &operator=(const TDebugCapture &) = delete;

    // Flushes the debug output, then answers the lines seen so far, prefix included.
    std::vector<std::string> Lines();
    // Flushes, then answers whether any line seen so far contains AText.
    bool Contains(const std::string &AText);
    // Flushes, then answers how many lines seen so far contain AText.
    int Count(const std::string &AText);

private:
    std::mutex FMutex;
    std::vector<std::string> FLines;
    int FListenerId = 0;
};
