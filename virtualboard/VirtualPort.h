#pragma once

#include "board/BoardPort.h"

#include <string>

// The port of the virtual board: the link talks to the board inside the program through it as
// it talks to a serial device. Opened on the GUI thread.
class TVirtualPort : public TBoardPort
{
public:
    ~TVirtualPort() override;

    // Raises EComPort when the board cannot start.
    void Open() override;
    void Close() override;
    void WriteStr(const std::string &AStr) override;
    // Starts the board again without running main.py.
    bool HardReset() override;
    bool RestartsWithoutMain() const override { return true; }

    // Makes the port named TVirtualBoard::PortName the virtual board's, for the link.
    static void Register();
    // Why the virtual board did not start, in the interface language, from the link's text for
    // the failure.
    static std::string FailureText(const std::string &ALastError);

protected:
    void do_Taken(std::size_t ACount) override;
};
