#pragma once

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <string>

// An ESP32 behind a pseudo-terminal whose ROM loader is the tests' own (vemto_romboard under
// socat), with the student's hands played by its clock as AArguments say (see RomBoard.cpp).
// The pseudo-terminal is held open, so that the board lives on between the programs that open it.
class TRomBoardPty
{
public:
    static constexpr int StartTimeOutMs = 10000;

    explicit TRomBoardPty(const QStringList &AArguments);
    ~TRomBoardPty();
    TRomBoardPty(const TRomBoardPty &) = delete;
    TRomBoardPty &operator=(const TRomBoardPty &) = delete;

    // Whether the board's pseudo-terminal came up; Problem says why not.
    bool Started() const { return FHold >= 0; }
    const std::string &Problem() const { return FProblem; }
    const std::string &Name() const { return FPort; }

private:
    QTemporaryDir FFolder;
    QProcess FSocat;
    std::string FPort;
    std::string FProblem;
    int FHold = -1;
};
