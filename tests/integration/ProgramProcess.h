#pragma once

#include <QProcess>
#include <QTemporaryDir>
#include <string>

// The built desktop program run offscreen as a process of its own, with its temporary and data
// folders in AFolder and what it writes to standard error kept for the test.
class TProgramProcess
{
public:
    static constexpr int StartTimeOutMs = 60000;
    static constexpr int EndTimeOutMs = 15000;

    // How the browser's sandbox is set: switched off for the tests, or left to the program as
    // when a user starts it.
    enum TSandbox { sbSwitchedOff, sbLeftToTheProgram };

    explicit TProgramProcess(const QTemporaryDir &AFolder, TSandbox ASandbox = sbSwitchedOff);
    ~TProgramProcess();
    TProgramProcess(const TProgramProcess &) = delete;
    TProgramProcess &operator=(const TProgramProcess &) = delete;

    // The program folder in force: VEMTO_PROGRAM_DIR when set, else the build's.
    static std::string ProgramFolder();

    // Reads standard error until a line holds AText; false when the program ended first.
    bool WaitForLine(const std::string &AText, int ATimeOutMs = StartTimeOutMs);
    bool WaitForEnd(int ATimeOutMs = EndTimeOutMs);
    // Asks the program to end as a termination signal does.
    void Terminate();

    QProcess &Process() { return FProcess; }
    const std::string &Errors() const { return FErrors; }

private:
    QProcess FProcess;
    std::string FErrors;
};
