#include "board/RawRepl.h"

#include "board/Transfer.h"
#include "core/MultiLanguage.h"
#include "support/DebugTools.h"

#include <algorithm>
#include <cstdlib>
#include <thread>
#include <utility>

namespace {

const std::string Greeting = "raw REPL; CTRL-B to exit\r\n>";
const std::string NormalPrompt = ">>> ";
const char EndOfText = '\x04';
const char WindowGranted = '\x01';
const char *const EnterRaw = "\x01";
const char *const AskRawPaste = "\x05"
                                "A"
                                "\x01";
const char *const EndData = "\x04";

// A UART sends a start bit, eight data bits and a stop bit for every byte.
std::chrono::microseconds WireTime(std::size_t ABytes)
{
    return std::chrono::microseconds(ABytes * 10 * 1000000 / TRawRepl::BaudRate);
}

} // namespace

TRawRepl::TRawRepl(TLeave ALeave, TTickSource ATickSource)
    : FLeave(std::move(ALeave)), FTickSource(std::move(ATickSource))
{}

TRawRepl::TPhase TRawRepl::Phase() const
{
    std::lock_guard Lock(FLock);
    return FPhase;
}

bool TRawRepl::InRawMode() const
{
    std::lock_guard Lock(FLock);
    return FPhase != rpFriendly && FPhase != rpLeaving && !FLeaveSent;
}

bool TRawRepl::HoldsTypedText() const
{
    std::lock_guard Lock(FLock);
    switch (FPhase) {
    case rpFriendly:
        return false;
    case rpLeaving:
        // A board that shows no prompt after Ctrl-B is taken to be at it once the wait is over.
        return FTickSource() - FPhaseSince < LeaveTimeOut;
    case rpOutput:
        if (FOwnProgram || !FTransfer || !FTransfer->TakesInput() || FProgramsDone + 1 < FProgramCount)
            return true;
        if (FAsking && FTickSource() - FOutputSince >= AskQuiet)
            return false;
        return FTickSource() - FPhaseSince < TypedTextHold;
    default:
        return true;
    }
}

bool TRawRepl::TakeEnteredPrompt()
{
    std::lock_guard Lock(FLock);
    return std::exchange(FEnteredPrompt, false);
}

void TRawRepl::do_SetPhase(TPhase APhase)
{
    FPhase = APhase;
    FPhaseSince = FTickSource();
    FAsking = false;
    FChanged.notify_all();
}

void TRawRepl::Wake()
{
    std::lock_guard Lock(FLock);
    FChanged.notify_all();
}

void TRawRepl::Restarted()
{
    std::lock_guard Lock(FLock);
    if (FPhase == rpFriendly)
        return;
    FReleased += FPending;
    FPending.clear();
    do_Left();
    FChanged.notify_all();
}

bool TRawRepl::do_Wait(std::unique_lock<std::mutex> &ALock, const std::function<bool()> &ACondition, int ATimeOutMs,
                       const TStopped &AStopped)
{
    FChanged.wait_for(ALock, std::chrono::milliseconds(ATimeOutMs), [&] { return AStopped() || ACondition(); });
    return !AStopped() && ACondition();
}

TRawRepl::TSent TRawRepl::Send(const std::shared_ptr<TTransfer> &ATransfer, const TWriter &AWrite,
                               const TStopped &AStopped)
{
    {
        std::unique_lock Lock(FLock);
        // The end of an interrupted program, or the way back from an earlier visit, may still
        // be coming; the greeting is only told apart from it once the board is quiet.
        do_Wait(
            Lock, [&] { return FPhase == rpFriendly || FPhase == rpReady; }, AnswerTimeOut, AStopped);
        if (AStopped())
            return rsStopped;
        FTransfer = ATransfer;
        FProgramsDone = 0;
        FProgramCount = ATransfer->Programs().size();
        FLeaveSent = false;
        FOwnProgram = false;
        FPending.clear();
        do_SetPhase(rpEntering);
    }
    ATransfer->SetState(TTransfer::tsSending);
    if (!AWrite(EnterRaw))
        return rsStopped;
    {
        std::unique_lock Lock(FLock);
        if (!do_Wait(
                Lock, [&] { return FPhase == rpReady; }, AnswerTimeOut, AStopped)) {
            if (AStopped())
                return rsStopped;
            // Whatever the board said instead is its own, for the terminal.
            FReleased += FPending;
            FPending.clear();
            FTransfer.reset();
            do_SetPhase(rpFriendly);
            return rsNoAnswer;
        }
    }
    // One of the link's own programs that failed ends the visit; reception has asked to leave.
    if (ATransfer->WantsInflater()) {
        if (const TSent Sent = do_FindInflater(ATransfer, AWrite, AStopped);
            Sent != rsRunning || !ATransfer->ErrorText().empty())
            return Sent;
    }
    if (!ATransfer->Question().empty()) {
        std::string Answer;
        if (const TSent Sent = do_RunOwn(ATransfer->Question(), Answer, AWrite, AStopped);
            Sent != rsRunning || !ATransfer->ErrorText().empty())
            return Sent;
        ATransfer->Answer(Answer);
    }
    if (ATransfer->WantsInflater()) {
        std::unique_lock Lock(FLock);
        const TBoardFile::TInflater Inflater = FInflater;
        Lock.unlock();
        ATransfer->UseInflater(Inflater);
        Lock.lock();
        FProgramCount = ATransfer->Programs().size();
    }
    if (ATransfer->Programs().empty()) {
        // Nothing to do after the question: the visit is over.
        ATransfer->SetState(TTransfer::tsRunning);
        FLeave();
        return rsRunning;
    }
    const TSent Sent = do_SendPrograms(ATransfer, AWrite, AStopped);
    if (Sent != rsRunning || !do_InflaterFailed(ATransfer, AStopped))
        return Sent;
    // The board could not inflate what it was sent: its inflater is dropped for the connection
    // and the files go again, uncompressed, in the same visit; the terminal hears of it once.
    DebugOutput("TRawRepl.Send - the board's inflater failed: " + ATransfer->ErrorText());
    ATransfer->SendUncompressed();
    // Said where the board's output is shown and where the transfer's own output goes.
    const std::string Notice = GetLanguageString("InflaterFailed") + "\r\n";
    {
        std::lock_guard Lock(FLock);
        FInflater = TBoardFile::ifNone;
        FProgramsDone = 0;
        FProgramCount = ATransfer->Programs().size();
        FReleased += Notice;
    }
    ATransfer->Output(Notice);
    return do_SendPrograms(ATransfer, AWrite, AStopped);
}

// Waits until a compressed transfer's programs have ended, all or up to one that failed (the
// board is back at the raw REPL's prompt), and answers whether one failed; a transfer sent as it
// is never has its inflater to blame.
bool TRawRepl::do_InflaterFailed(const std::shared_ptr<TTransfer> &ATransfer, const TStopped &AStopped)
{
    if (!ATransfer->Compressed())
        return false;
    std::unique_lock Lock(FLock);
    do_Wait(
        Lock, [&] { return FPhase == rpReady && (FProgramsDone >= FProgramCount || !ATransfer->ErrorText().empty()); },
        ProgramTimeOut, AStopped);
    if (AStopped() || FPhase != rpReady || ATransfer->ErrorText().empty())
        return false;
    if (FProgramsDone == 0 || InflaterToBlame(ATransfer->ErrorText(), ATransfer->Programs()[FProgramsDone - 1]))
        return true;
    // The board failed at something else (a name its file system refuses, a full flash): its
    // error is shown as that of a transfer sent as it is.
    FReleased += ATransfer->ErrorText();
    return false;
}

bool TRawRepl::InflaterToBlame(const std::string &AError, const std::string &AProgram)
{
    static const std::string Frame = "File \"<stdin>\", line ";
    const std::size_t At = AError.rfind(Frame);
    if (At == std::string::npos)
        return true;
    const std::size_t NumberAt = At + Frame.size();
    const int Line = std::atoi(AError.c_str() + NumberAt);
    const std::size_t NameAt = AError.find(", in ", NumberAt);
    const std::string Name = NameAt == std::string::npos
                                 ? std::string()
                                 : AError.substr(NameAt + 5, AError.find_first_of("\r\n", NameAt) - NameAt - 5);
    if (Name == "_vemto_inflate")
        return true;
    if (Name != "<module>" || Line < 1)
        return false;
    std::size_t Start = 0;
    for (int Index = 1; Index < Line; ++Index) {
        Start = AProgram.find('\n', Start);
        if (Start == std::string::npos)
            return false;
        ++Start;
    }
    return AProgram.substr(Start, AProgram.find('\n', Start) - Start).find("_vemto_inflate(") != std::string::npos;
}

TRawRepl::TSent TRawRepl::do_SendPrograms(const std::shared_ptr<TTransfer> &ATransfer, const TWriter &AWrite,
                                          const TStopped &AStopped)
{
    const auto &Programs = ATransfer->Programs();
    for (std::size_t Index = 0; Index < Programs.size(); ++Index) {
        if (const TSent Sent = do_SendProgram(Programs[Index], AWrite, AStopped); Sent != rsRunning)
            return Sent;
        if (Index + 1 == Programs.size())
            break;
        std::unique_lock Lock(FLock);
        if (!do_Wait(
                Lock, [&] { return FProgramsDone > Index; }, ProgramTimeOut, AStopped))
            return AStopped() ? rsStopped : do_Failed("a program did not end in time");
        // A program that failed ends the visit; reception has asked to leave.
        if (!ATransfer->ErrorText().empty())
            return rsRunning;
    }
    ATransfer->SetState(TTransfer::tsRunning);
    return rsRunning;
}

TRawRepl::TSent TRawRepl::do_Failed(const std::string &AReason)
{
    DebugOutput("TRawRepl.Send - " + AReason);
    FTransfer->Fail(AReason);
    return rsFailed;
}

TRawRepl::TSent TRawRepl::do_FindInflater(const std::shared_ptr<TTransfer> &ATransfer, const TWriter &AWrite,
                                          const TStopped &AStopped)
{
    {
        std::lock_guard Lock(FLock);
        if (FInflater != TBoardFile::ifUnknown)
            return rsRunning;
    }
    std::string Output;
    if (const TSent Sent = do_RunOwn(TBoardFile::InflaterProbe(), Output, AWrite, AStopped);
        Sent != rsRunning || !ATransfer->ErrorText().empty())
        return Sent;
    std::lock_guard Lock(FLock);
    FInflater = TBoardFile::InflaterFrom(Output);
    DebugOutput("TRawRepl.Send - the board inflates with: " + (Output.empty() ? std::string("nothing") : Output));
    return rsRunning;
}

// Runs one of the link's own programs in the visit and answers what it printed once it has
// ended; its errors are shown, as any program's.
TRawRepl::TSent TRawRepl::do_RunOwn(const std::string &AProgram, std::string &AOutput, const TWriter &AWrite,
                                    const TStopped &AStopped)
{
    {
        std::lock_guard Lock(FLock);
        FOwnProgram = true;
        FOwnOutput.clear();
    }
    if (const TSent Sent = do_SendProgram(AProgram, AWrite, AStopped); Sent != rsRunning)
        return Sent;
    std::unique_lock Lock(FLock);
    if (!do_Wait(
            Lock, [&] { return !FOwnProgram; }, ProgramTimeOut, AStopped))
        return AStopped() ? rsStopped : do_Failed("the board did not answer the link's own program");
    AOutput = FOwnOutput;
    return rsRunning;
}

TRawRepl::TSent TRawRepl::do_SendProgram(const std::string &AProgram, const TWriter &AWrite, const TStopped &AStopped)
{
    bool Paste = false;
    {
        std::unique_lock Lock(FLock);
        if (FRawPaste != ppMissing) {
            do_SetPhase(rpPasteAnswer);
            Lock.unlock();
            if (!AWrite(AskRawPaste))
                return rsStopped;
            Lock.lock();
            if (!do_Wait(
                    Lock, [&] { return FPhase != rpPasteAnswer; }, AnswerTimeOut, AStopped))
                return AStopped() ? rsStopped : do_Failed("no answer to the raw-paste request");
            Paste = FPhase == rpPasting;
        }
    }
    return Paste ? do_Paste(AProgram, AWrite, AStopped) : do_Raw(AProgram, AWrite, AStopped);
}

// Never more than the board has room for: it grants a window at a time, and may end the
// program early (a syntax error), which Ctrl-D then acknowledges.
TRawRepl::TSent TRawRepl::do_Paste(const std::string &AProgram, const TWriter &AWrite, const TStopped &AStopped)
{
    for (std::size_t Done = 0; Done < AProgram.size();) {
        std::size_t Piece = 0;
        {
            std::unique_lock Lock(FLock);
            if (!do_Wait(
                    Lock, [&] { return FCredit > 0 || FPhase != rpPasting; }, FlowTimeOut, AStopped))
                return AStopped() ? rsStopped : do_Failed("the board granted no room for the program");
            if (FPhase != rpPasting)
                break;
            Piece = std::min({FCredit, RawPiece, AProgram.size() - Done});
            FCredit -= Piece;
        }
        if (!AWrite(AProgram.substr(Done, Piece)))
            return rsStopped;
        Done += Piece;
    }
    if (!AWrite(EndData))
        return rsStopped;
    std::unique_lock Lock(FLock);
    if (!do_Wait(
            Lock, [&] { return FPhase != rpPasting; }, AnswerTimeOut, AStopped))
        return AStopped() ? rsStopped : do_Failed("the board did not take the end of the program");
    return rsRunning;
}

TRawRepl::TSent TRawRepl::do_Raw(const std::string &AProgram, const TWriter &AWrite, const TStopped &AStopped)
{
    // Ctrl-D on an empty raw line restarts the board, so an empty program is a line end.
    const std::string Program = AProgram.empty() ? std::string("\n") : AProgram;
    {
        std::lock_guard Lock(FLock);
        do_SetPhase(rpRawData);
    }
    for (std::size_t Done = 0; Done < Program.size(); Done += RawPiece) {
        const std::string Piece = Program.substr(Done, RawPiece);
        const auto Now = std::chrono::steady_clock::now();
        if (FWireFree - WireTime(RawPiece) > Now) {
            std::unique_lock Lock(FLock);
            do_Wait(
                Lock, [] { return false; },
                static_cast<int>(
                    std::chrono::ceil<std::chrono::milliseconds>(FWireFree - WireTime(RawPiece) - Now).count()),
                AStopped);
        }
        if (!AWrite(Piece))
            return rsStopped;
        FWireFree = std::max(FWireFree, std::chrono::steady_clock::now()) + WireTime(Piece.size());
    }
    {
        std::lock_guard Lock(FLock);
        do_SetPhase(rpEnding);
    }
    if (!AWrite(EndData))
        return rsStopped;
    std::unique_lock Lock(FLock);
    if (!do_Wait(
            Lock, [&] { return FPhase != rpEnding; }, AnswerTimeOut, AStopped)
        || FPhase == rpFriendly)
        return AStopped() ? rsStopped : do_Failed("the board did not start the program");
    return rsRunning;
}

void TRawRepl::Leaving()
{
    std::lock_guard Lock(FLock);
    // A program still ending is let end: its error (a stop's KeyboardInterrupt) is shown.
    if (FPhase == rpOutput || FPhase == rpError || FPhase == rpEndPrompt)
        FLeaveSent = true;
    else
        do_SetPhase(rpLeaving);
}

std::string TRawRepl::Input(const std::string &AText)
{
    std::string Shown, Output;
    bool Leave = false;
    std::shared_ptr<TTransfer> Transfer;
    {
        std::lock_guard Lock(FLock);
        if (do_LeaveTimedOut())
            Shown = std::exchange(FReleased, std::string());
        if (FPhase == rpFriendly && FPending.empty())
            return Shown + AText;
        Transfer = FTransfer;
        FPending += AText;
        while (do_Step(Shown, Output, Leave)) {
        }
    }
    if (Transfer)
        Transfer->Output(Output);
    if (Leave)
        FLeave();
    return Shown;
}

// Takes what the phase can of the held text; answers whether the phase changed, so that the
// rest is looked at again.
bool TRawRepl::do_Step(std::string &AShown, std::string &AOutput, bool &ALeave)
{
    switch (FPhase) {
    case rpFriendly:
        AShown += FPending;
        FPending.clear();
        return false;
    case rpEntering: {
        const auto At = FPending.find(Greeting);
        if (At == std::string::npos)
            return false;
        // Ctrl-A made the normal prompt end its line before the greeting, behind that prompt.
        std::string Before = FPending.substr(0, At);
        std::erase(Before, EndOfText);
        if (Before.ends_with("\r\n"))
            Before.resize(Before.size() - 2);
        if (Before.ends_with(NormalPrompt))
            Before.resize(Before.size() - NormalPrompt.size());
        AShown += Before;
        FEnteredPrompt = true;
        FPending.erase(0, At + Greeting.size());
        do_SetPhase(rpReady);
        return true;
    }
    case rpPasteAnswer:
        if (FPending.starts_with("R\x01") && FPending.size() >= 4) {
            FWindow = static_cast<unsigned char>(FPending[2]) | static_cast<unsigned char>(FPending[3]) << 8;
            FCredit = FWindow;
            FRawPaste = ppOffered;
            FPending.erase(0, 4);
            do_SetPhase(rpPasting);
            return true;
        }
        if (FPending.starts_with(std::string("R\0", 2))) {
            FPending.erase(0, 2);
        } else if (const auto At = FPending.find(Greeting); At != std::string::npos) {
            // Firmware without raw-paste took the request as text and starts the raw REPL again.
            FPending.erase(0, At + Greeting.size());
        } else {
            return false;
        }
        FRawPaste = ppMissing;
        do_SetPhase(rpReady);
        return true;
    case rpPasting:
        for (std::size_t At = 0; At < FPending.size(); ++At) {
            if (FPending[At] == WindowGranted) {
                FCredit += FWindow;
                FChanged.notify_all();
            } else if (FPending[At] == EndOfText) {
                FPending.erase(0, At + 1);
                do_SetPhase(rpOutput);
                return true;
            }
        }
        FPending.clear();
        return false;
    case rpEnding:
        if (FPending.size() < 2)
            return false;
        if (!FPending.starts_with("OK")) {
            // Not the raw REPL answering: the board is elsewhere, and what it says is its own.
            do_SetPhase(rpFriendly);
            return true;
        }
        FPending.erase(0, 2);
        do_SetPhase(rpOutput);
        return true;
    case rpOutput:
    case rpError: {
        const auto At = FPending.find(EndOfText);
        const std::string Text = FPending.substr(0, At);
        if (FOwnProgram && FPhase == rpOutput) {
            // The link's own program: what it prints is for the link alone.
            FOwnOutput += Text;
        } else if (FPhase == rpError && FTransfer && FTransfer->Compressed()) {
            // A compressed save that fails is sent again uncompressed: its error is not yet the
            // terminal's.
            FTransfer->AddError(Text);
        } else {
            AShown += Text;
            if (FPhase == rpOutput) {
                AOutput += Text;
                if (!Text.empty()) {
                    FAsking = Text.back() != '\n';
                    FOutputSince = FTickSource();
                }
            } else if (FTransfer) {
                FTransfer->AddError(Text);
            }
        }
        if (At == std::string::npos) {
            FPending.clear();
            return false;
        }
        FPending.erase(0, At + 1);
        do_SetPhase(FPhase == rpOutput ? rpError : rpEndPrompt);
        return true;
    }
    case rpEndPrompt:
        if (FPending.empty())
            return false;
        FPending.erase(0, FPending.front() == '>' ? 1 : 0);
        if (FOwnProgram) {
            // The link's own program: the transfer's programs come next in the same visit,
            // unless it failed.
            FOwnProgram = false;
            ALeave = FTransfer && !FTransfer->ErrorText().empty() && !FLeaveSent;
            do_SetPhase(FLeaveSent ? rpLeaving : rpReady);
            return true;
        }
        ++FProgramsDone;
        // The visit ends after the last program, or after one that failed.
        ALeave = !FTransfer || FProgramsDone >= FProgramCount || !FTransfer->ErrorText().empty();
        do_SetPhase(FLeaveSent ? rpLeaving : rpReady);
        ALeave = ALeave && !FLeaveSent;
        return true;
    case rpLeaving: {
        // What comes before the normal prompt is the board's banner for it, not a restart.
        const auto At = FPending.find(NormalPrompt);
        if (At == std::string::npos)
            return false;
        FPending.erase(0, At);
        do_Left();
        return true;
    }
    case rpReady:
    case rpRawData:
        // The board says nothing here; whatever comes is not for the terminal.
        FPending.clear();
        return false;
    }
    return false;
}

std::string TRawRepl::Release()
{
    std::lock_guard Lock(FLock);
    do_LeaveTimedOut();
    return std::exchange(FReleased, std::string());
}

// A board that has not shown its normal prompt long after Ctrl-B is taken to be there all the
// same, and what it said meanwhile is its own. Answers whether that happened now.
bool TRawRepl::do_LeaveTimedOut()
{
    if (FPhase != rpLeaving || FTickSource() - FPhaseSince < LeaveTimeOut)
        return false;
    FReleased += FPending;
    FPending.clear();
    do_Left();
    return true;
}

// The board is back at its normal prompt: the visit and its transfer are over.
void TRawRepl::do_Left()
{
    FLeaveSent = false;
    if (FTransfer)
        FTransfer->SetState(TTransfer::tsDone);
    FTransfer.reset();
    do_SetPhase(rpFriendly);
}
