#pragma once

#include <string>

// Follows one program a block window sent to the board, from the link's word that it ended and
// the error the board reports, so that the window can say whether the program still runs, has
// ended, was stopped or failed, and at which line.
class TRunWatch
{
public:
    enum class TState { rsIdle, rsRunning, rsDone, rsStopped, rsFailed };

    // The program was sent.
    void Started();
    // The student asked the board to stop.
    void StopAsked();
    // The link told that the program ended (the board is back at its prompt). Answers whether
    // the state changed.
    bool Ended();
    // The error that ended a program; a KeyboardInterrupt is the stop. Answers whether the
    // state changed.
    bool Error(const std::string &AError, const std::string &AMessage, int ALine);

    TState State() const { return FState; }
    // The error that ended the program, as "Error: message", and its line (0 when unknown).
    const std::string &ErrorText() const { return FErrorText; }
    int ErrorLine() const { return FErrorLine; }

private:
    TState FState = TState::rsIdle;
    std::string FErrorText;
    int FErrorLine = 0;
    bool FStopAsked = false;
};
