#pragma once

#include <string>

// Follows one program a block window sent to the board, from what the board prints and the
// error it reports, so that the window can say whether the program still runs, has ended,
// was stopped or failed, and at which line.
class TRunWatch
{
public:
    enum class TState { rsIdle, rsRunning, rsDone, rsStopped, rsFailed };

    // The program was sent.
    void Started();
    // The student asked the board to stop.
    void StopAsked();
    // Text the board printed, in order; the board's normal prompt at the start of the last line
    // means the program has ended. Answers whether the state changed.
    bool Output(const std::string &AText);
    // The error that ended a program; a KeyboardInterrupt is the stop. Answers whether the
    // state changed.
    bool Error(const std::string &AError, const std::string &AMessage, int ALine);

    TState State() const { return FState; }
    // The error that ended the program, as "Error: message", and its line (0 when unknown).
    const std::string &ErrorText() const { return FErrorText; }
    int ErrorLine() const { return FErrorLine; }

private:
    TState FState = TState::rsIdle;
    // The board's last line so far, for a prompt that arrives in pieces.
    std::string FLastLine;
    std::string FErrorText;
    int FErrorLine = 0;
    bool FStopAsked = false;
};
