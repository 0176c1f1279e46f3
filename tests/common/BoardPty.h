#pragma once

#include <string>

// The board's end of a pseudo-terminal, read from the test's own thread: the link opens the
// device side, the test sees what arrives and prints as the board would.
class TBoardPty
{
public:
    TBoardPty();
    ~TBoardPty();
    TBoardPty(const TBoardPty &) = delete;
    TBoardPty &operator=(const TBoardPty &) = delete;

    // The device path the link opens, such as /dev/pts/3.
    const std::string &Name() const { return FName; }
    // Echoes what arrives, as the board's prompt does, so that the link paces by echo.
    void SetEcho(bool AValue) { FEcho = AValue; }
    // Everything that has arrived so far.
    const std::string &Received();
    void Send(const std::string &ABytes);

private:
    int FMaster = -1;
    int FSlave = -1;
    bool FEcho = false;
    std::string FName;
    std::string FReceived;
};
