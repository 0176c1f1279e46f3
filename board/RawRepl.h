#pragma once

#include "board/BoardFile.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class TTransfer;

// The host's side of the board's raw REPL, for one connection. The link's worker sends a
// transfer's programs through it: Ctrl-A enters the raw REPL; the link's own programs (the
// question for the board's inflater, a transfer's question) go first; each program goes with
// raw-paste and the flow control the board announces where the board offers it, else in plain
// raw mode in pieces the board's input buffer holds; Ctrl-D runs it. Every received chunk
// passes it on the way to the output parser, which so sees what the programs print and their
// errors as the normal prompt prints them, and none of the raw REPL's own words and markers,
// nor the banner that the normal prompt prints when Ctrl-B goes back to it.
class TRawRepl
{
public:
    // Where the board stands, as far as its answers show.
    enum TPhase {
        rpFriendly,    // at the normal prompt
        rpEntering,    // Ctrl-A sent, the raw REPL's greeting awaited
        rpReady,       // at the raw REPL's prompt
        rpPasteAnswer, // raw-paste asked for
        rpPasting,     // a program going out with raw-paste
        rpRawData,     // a program going out in plain raw mode
        rpEnding,      // Ctrl-D sent after plain raw mode, "OK" awaited
        rpOutput,      // the program runs: its output
        rpError,       // its error
        rpEndPrompt,   // the raw REPL's prompt after it
        rpLeaving      // Ctrl-B sent, the normal prompt awaited
    };
    // How the sending of a transfer ended.
    enum TSent { rsRunning, rsNoAnswer, rsStopped, rsFailed };

    // Writes to the board; answers false once the sending is to stop. May raise EComPort.
    using TWriter = std::function<bool(const std::string &AData)>;
    using TStopped = std::function<bool()>;
    // Asks the link to send Ctrl-B before anything else it has queued.
    using TLeave = std::function<void()>;
    // Milliseconds; tests pass their own clock.
    using TTickSource = std::function<double()>;

    // How long the board may take to answer Ctrl-A, a raw-paste request or Ctrl-D.
    static constexpr int AnswerTimeOut = 2000;
    // How long a raw-paste window may take to come back.
    static constexpr int FlowTimeOut = 5000;
    // How long a program that writes a piece of a file may take, flash writing included.
    static constexpr int ProgramTimeOut = 10000;
    // How long the normal prompt may take to come back after Ctrl-B.
    static constexpr double LeaveTimeOut = 2000;
    // How long a running program's input waits for the program to end or to ask first.
    static constexpr double TypedTextHold = 1000;
    // How long output that ends inside a line must rest before it counts as a question: while
    // it streams, almost every piece that arrives ends inside a line.
    static constexpr double AskQuiet = 100;
    // Plain raw mode has no flow control: the link lets no more than this, the ESP32's input
    // buffer, run ahead of the wire.
    static constexpr std::size_t RawPiece = 256;
    static constexpr int BaudRate = 115200;

    TRawRepl(TLeave ALeave, TTickSource ATickSource);

    // Worker: sends the transfer's programs, each after the one before has ended. Answers
    // rsRunning once the last has started (its output and end then come through Input),
    // rsNoAnswer when the board did not answer Ctrl-A, rsStopped after a stop, rsFailed when
    // the board stopped answering on the way.
    TSent Send(const std::shared_ptr<TTransfer> &ATransfer, const TWriter &AWrite, const TStopped &AStopped);
    // Worker: Ctrl-B is about to go out.
    void Leaving();
    // Any thread: a stop came; the worker's waits end.
    void Wake();
    // Any thread: the board was reset and starts at its normal prompt, whatever the raw REPL
    // was doing; what was held back is shown.
    void Restarted();

    // Reception: the received text in, the text for the output parser out.
    std::string Input(const std::string &AText);
    // Text held back that is to be shown now: a board that never came back after Ctrl-B, or
    // one whose answer to Ctrl-A did not come in time.
    std::string Release();
    // Whether the link must send Ctrl-B for the board to be at its normal prompt again.
    bool InRawMode() const;
    // Whether text typed now could be lost: between the programs of a visit and after the last
    // one the raw REPL takes it for a program of its own, which leaving throws away. The last
    // program of a run, which may read it, gets it on its input once it asks (its output has
    // rested for AskQuiet without a line end) or once it has run for TypedTextHold; the
    // programs of a save or a read never get it. After Ctrl-B it waits for the normal prompt
    // or LeaveTimeOut.
    bool HoldsTypedText() const;
    // Whether the normal prompt that came just before the raw REPL's greeting is to go: it
    // belongs to the transfer, not to what the terminal shows. Asking clears it.
    bool TakeEnteredPrompt();
    TPhase Phase() const;
    // Whether the board's error AError, in the program AProgram of a compressed transfer, came
    // from inflating: its innermost frame is the inflater's, or a line of the program that
    // inflates a piece; an error without a frame of the program may be the inflater's too.
    static bool InflaterToBlame(const std::string &AError, const std::string &AProgram);

private:
    bool do_Step(std::string &AShown, std::string &AOutput, bool &ALeave);
    void do_SetPhase(TPhase APhase);
    bool do_LeaveTimedOut();
    void do_Left();
    bool do_Wait(std::unique_lock<std::mutex> &ALock, const std::function<bool()> &ACondition, int ATimeOutMs,
                 const TStopped &AStopped);
    TSent do_FindInflater(const std::shared_ptr<TTransfer> &ATransfer, const TWriter &AWrite, const TStopped &AStopped);
    TSent do_RunOwn(const std::string &AProgram, std::string &AOutput, const TWriter &AWrite, const TStopped &AStopped);
    TSent do_SendPrograms(const std::shared_ptr<TTransfer> &ATransfer, const TWriter &AWrite, const TStopped &AStopped);
    bool do_InflaterFailed(const std::shared_ptr<TTransfer> &ATransfer, const TStopped &AStopped);
    TSent do_SendProgram(const std::string &AProgram, const TWriter &AWrite, const TStopped &AStopped);
    TSent do_Paste(const std::string &AProgram, const TWriter &AWrite, const TStopped &AStopped);
    TSent do_Raw(const std::string &AProgram, const TWriter &AWrite, const TStopped &AStopped);
    TSent do_Failed(const std::string &AReason);

    TLeave FLeave;
    TTickSource FTickSource;
    mutable std::mutex FLock;
    std::condition_variable FChanged;
    TPhase FPhase = rpFriendly;
    double FPhaseSince = 0;
    // The running program's output so far ends without a line end: a question, as of input(),
    // once it has rested; and when the last of it came.
    bool FAsking = false;
    double FOutputSince = 0;
    // Received text not yet taken by a phase that waits for a whole answer.
    std::string FPending;
    // Text that waited for an answer that never came, to be shown.
    std::string FReleased;
    // The board's raw-paste: not yet known, offered, or not offered.
    enum { ppUnknown, ppOffered, ppMissing } FRawPaste = ppUnknown;
    TBoardFile::TInflater FInflater = TBoardFile::ifUnknown;
    // One of the link's own programs runs (the one that finds the inflater, or a transfer's
    // question); what it prints is kept here, not shown.
    bool FOwnProgram = false;
    std::string FOwnOutput;
    std::size_t FWindow = 0;
    std::size_t FCredit = 0;
    std::shared_ptr<TTransfer> FTransfer;
    std::size_t FProgramsDone = 0;
    std::size_t FProgramCount = 0;
    // Ctrl-B went out while a program was still ending; the board leaves once it has.
    bool FLeaveSent = false;
    bool FEnteredPrompt = false;
    // When the wire will have sent everything written so far, in plain raw mode.
    std::chrono::steady_clock::time_point FWireFree;
};
