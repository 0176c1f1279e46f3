#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

// The test executable started again as a second process, with the variables given added to its
// environment (which tell it the role to play). Its standard output and error go to files of
// its own, and its standard input is a pipe the test writes to. Ending the object closes the
// input, waits for the process and removes the files.
class TChildProcess
{
public:
    explicit TChildProcess(const std::map<std::string, std::string> &AVariables);
    ~TChildProcess();
    TChildProcess(const TChildProcess &) = delete;
    TChildProcess &operator=(const TChildProcess &) = delete;

    bool Started() const { return FId > 0; }
    // The system's id of the process.
    std::int64_t Id() const { return FId; }
    void Write(const std::string &AText);
    void CloseInput();
    // Waits for the process to end and answers its exit code.
    int Wait();
    // Waits, for two minutes at most, until the output holds AText or the process has ended;
    // answers whether it holds AText.
    bool WaitForOutput(const std::string &AText);
    std::string Output() const;
    std::string Errors() const;

private:
    bool Running();

    std::filesystem::path FOutputPath;
    std::filesystem::path FErrorPath;
    std::int64_t FId = 0;
    bool FEnded = false;
    int FExitCode = -1;
    // The system's handles: the process and the writing end of its input, as numbers.
    std::intptr_t FProcess = 0;
    std::intptr_t FInput = -1;
};
