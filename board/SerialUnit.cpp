#include "board/SerialUnit.h"

#include "board/BoardCode.h"
#include "board/ComPort.h"
#include "board/NamedPorts.h"
#include "board/RawRepl.h"
#include "board/SerialLineParser.h"
#include "board/SerialLock.h"
#include "board/Transfer.h"
#include "board/TransferEcho.h"
#include "core/Disk.h"
#include "core/Globals.h"
#include "core/MultiLanguage.h"
#include "core/PromptLine.h"
#include "support/DebugTools.h"
#include "support/SimpleThread.h"
#include "support/ZunaLibBase.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

TSerialUnit::TSerialUnit(TListener AListener)
    : FListener(std::move(AListener)), FComPort(MakeBoardPort("COM1")),
      FSerialLineParser(std::make_unique<TSerialLineParser>()),
      FSerialLock(std::make_unique<TSerialLock>(InputLockTimeout)),
      FTransferEcho(std::make_unique<TTransferEcho>(TSerialLock::SteadyTick)),
      FRawRepl(std::make_unique<TRawRepl>([this] { do_LeaveRaw(); }, TSerialLock::SteadyTick))
{
    do_Attach();
    FSimpleThread =
        std::make_unique<TSimpleThread>("TSerial", TSimpleThreadEvent(this, &TSerialUnit::on_FSimpleThread_Execute));
}

// The worker must have left before the parts it uses go; its pass ends within a write time-out.
TSerialUnit::~TSerialUnit()
{
    FIsTerminated = true;
    FSimpleThread.reset();
    do_DetachAndClose();
}

void TSerialUnit::Open()
{
    std::lock_guard Lock(FCS);
    FSendBuffer.clear();
    FComPort->Open();
    FSerialLineParser->Clear();
}

void TSerialUnit::Close()
{
    FIsTerminated = true;
    FRawRepl->Wake();
    {
        std::lock_guard Lock(FCS);
        do_DetachAndClose();
        FSendBuffer.clear();
    }
    FSimpleThread->Terminate();
}

void TSerialUnit::Terminate()
{
    FIsTerminated = true;
    FRawRepl->Wake();
    std::lock_guard Lock(FCS);
    do_DetachAndClose();
    FSendBuffer.clear();
    FSimpleThread->TerminateNow();
}

void TSerialUnit::do_DetachAndClose()
{
    FComPort->OnAfterOpen = nullptr;
    FComPort->OnRxChar = nullptr;
    FComPort->OnAfterClose = nullptr;
    FComPort->OnError = nullptr;
    try {
        FComPort->Close();
    } catch (const std::exception &) {
        // A port that fails to close is closed for the link all the same.
    }
}

void TSerialUnit::Stop()
{
    std::lock_guard Lock(FCS);
    do_Stop();
}

// Empties the queue, leaves an entry still being written unfinished and interrupts the board;
// a board in the raw REPL is then taken back to its normal prompt.
void TSerialUnit::do_Stop()
{
    FSendBuffer.clear();
    ++FStopGeneration;
    FSendBuffer.push_back({TBoardCode::CtrlC});
    if (FRawRepl->InRawMode())
        FSendBuffer.push_back({LeaveRaw, false, true});
    FRawRepl->Wake();
    FSimpleThread->WakeUp();
}

void TSerialUnit::WriteNow(const std::string &AText)
{
    try {
        if (FComPort->Connected())
            FComPort->WriteStr(AText);
    } catch (const EComPort &E) {
        // A port that fails now is reported by its reception.
        DebugOutput("TSerialUnit.WriteNow - " + std::string(E.what()));
    }
}

bool TSerialUnit::HardReset()
{
    std::lock_guard Lock(FCS);
    FSendBuffer.clear();
    ++FStopGeneration;
    FRawRepl->Restarted();
    return FComPort->Connected() && FComPort->HardReset();
}

// Reception saw the last program of a visit to the raw REPL end: Ctrl-B goes before anything
// queued after it, unless a stop has queued it already.
void TSerialUnit::do_LeaveRaw()
{
    std::lock_guard Lock(FCS);
    if (std::none_of(FSendBuffer.begin(), FSendBuffer.end(), [](const TSendEntry &AEntry) { return AEntry.LeavesRaw; }))
        FSendBuffer.push_front({LeaveRaw, false, true});
}

void TSerialUnit::Write(const std::string &AText)
{
    std::lock_guard Lock(FCS);
    if (FComPort->Connected())
        FSendBuffer.push_back({AText});
    FSimpleThread->WakeUp();
}

void TSerialUnit::WriteLn(const std::string &AText)
{
    std::lock_guard Lock(FCS);
    if (!FComPort->Connected())
        return;
    TBoardRequest Request = TBoardCode::WriteLn(AText);
    if (!Request.Hidden && Request.Entries.size() == 1 && Request.Entries.front() == AText + TBoardCode::LineEnd
        && !do_PromptLine(AText, Request.Entries.front()))
        return;
    // A file run on the board may ask too: it gets the input() that takes any answer first.
    if (AText.starts_with("/run")) {
        do_Queue({TBoardCode::InputLine() + TBoardCode::LineEnd}, Request.NeedStop, true);
        Request.NeedStop = false;
    }
    do_Queue(Request.Entries, Request.NeedStop, Request.Hidden);
}

// A line typed at the normal prompt goes through its line editor, which keeps ASCII only: the
// rest of the line's characters go as escapes inside its string literals. Anywhere else (an
// answer for a running program) the line goes as it is. Answers false, having told the
// terminal why, for a line that cannot be typed at the prompt.
bool TSerialUnit::do_PromptLine(const std::string &AText, std::string &AEntry)
{
    if (TPromptLine::IsAscii(AText) || !AtPrompt())
        return true;
    const TPromptLine::TResult Line = TPromptLine::Prepare(AText);
    if (!Line.Ok()) {
        DebugOutput("TSerialUnit - refused at the prompt: " + AText);
        do_Notice(TPromptLine::RefusedText(Line, AText));
        return false;
    }
    AEntry = Line.Line + TBoardCode::LineEnd;
    return true;
}

void TSerialUnit::TypeLn(const std::string &AText)
{
    std::lock_guard Lock(FCS);
    const bool AtThePrompt = AtPrompt();
    WriteLn(AText);
    FSerialLineParser->SetTypedLine(AtThePrompt);
}

void TSerialUnit::Answer(const std::string &AText)
{
    std::lock_guard Lock(FCS);
    std::string Entry = AText + TBoardCode::LineEnd;
    // A program sent just before may not have started yet: only a board with nothing on its
    // way to it is known to wait at its prompt.
    const bool Idle = FSendBuffer.empty() && !FWriting;
    if (FComPort->Connected() && (!Idle || do_PromptLine(AText, Entry))) {
        FSerialLineParser->SetTypedLine(false);
        FSendBuffer.push_back({Entry});
    }
    FSimpleThread->WakeUp();
}

void TSerialUnit::Notice(const std::string &AText)
{
    do_Notice(AText);
}

bool TSerialUnit::AtPrompt()
{
    if (FRawRepl->Phase() != TRawRepl::rpFriendly)
        return false;
    std::lock_guard Lock(FTailLock);
    return FTail.ends_with(">>> ") || FTail.ends_with("... ");
}

std::shared_ptr<TTransfer> TSerialUnit::RunCode(const std::string &AText, bool ANeedStop)
{
    std::lock_guard Lock(FCS);
    if (!FComPort->Connected() || !do_Fits(AText.size(), GetLanguageString("ProgramTooLarge")))
        return nullptr;
    auto Run = TTransfer::Run(AText);
    Transfer(Run, ANeedStop);
    return Run;
}

void TSerialUnit::SaveToFile(const std::string &AFilename, const std::string &AText, bool ANeedStop)
{
    std::lock_guard Lock(FCS);
    if (!FComPort->Connected())
        return;
    // The file's name fills the first place in the message and its size the second.
    std::string Message = GetLanguageString("FileTooLarge");
    if (const auto At = Message.find("%s"); At != std::string::npos)
        Message.replace(At, 2, AFilename);
    if (do_Fits(AText.size(), Message))
        Transfer(TTransfer::Save(AFilename, AText), ANeedStop);
}

void TSerialUnit::Transfer(const std::shared_ptr<TTransfer> &ATransfer, bool ANeedStop)
{
    std::lock_guard Lock(FCS);
    FSerialLineParser->SetTypedLine(false);
    if (!FComPort->Connected()) {
        ATransfer->Fail("the port is not open");
        return;
    }
    if (ANeedStop)
        do_Stop();
    if (IsFastTransfer() && !FRawUnavailable && !ATransfer->IsTyped()) {
        FSendBuffer.push_back({{}, false, false, ATransfer});
    } else {
        ATransfer->SetState(TTransfer::tsEcho);
        do_QueueEcho(ATransfer, false);
    }
    FSimpleThread->WakeUp();
}

// The transfer's lines as entries, hidden unless shown as the student's, at the queue's end or (a transfer the raw REPL
// did not take) at its front; the first one is marked, so that the board's answers are followed for the transfer from
// there on.
void TSerialUnit::do_QueueEcho(const std::shared_ptr<TTransfer> &ATransfer, bool AFirst)
{
    const std::vector<std::string> &Entries = ATransfer->EchoEntries();
    for (std::size_t Index = 0; Index < Entries.size(); ++Index) {
        const std::size_t At = AFirst ? Entries.size() - 1 - Index : Index;
        TSendEntry Entry{Entries[At], !ATransfer->EchoShown()};
        if (At == 0)
            Entry.Starts = ATransfer;
        if (AFirst)
            FSendBuffer.push_front(std::move(Entry));
        else
            FSendBuffer.push_back(std::move(Entry));
    }
}

// A text over the limit is refused at once, with the reason, its size filled in, in the terminal.
bool TSerialUnit::do_Fits(std::size_t ASize, const std::string &AMessage)
{
    if (ASize <= MaxTransferSize)
        return true;
    // Rounded up, so that a size just over the limit never reads as the limit itself.
    const std::size_t Tenths = (ASize * 10 + MaxTransferSize - 1) / MaxTransferSize;
    std::string Text = AMessage;
    if (const auto At = Text.rfind("%s"); At != std::string::npos)
        Text.replace(At, 2, std::to_string(Tenths / 10) + "." + std::to_string(Tenths % 10) + " MB");
    DebugOutput("TSerialUnit.do_Fits - " + Text);
    do_Notice(Text);
    return false;
}

void TSerialUnit::do_Notice(const std::string &AText)
{
    std::lock_guard Lock(FCS);
    FNotices += "\r\n" + AText + "\r\n";
}

void TSerialUnit::UploadFile(const std::string &AFilename, bool ANeedStop)
{
    UploadFile(AFilename, AFilename, ANeedStop);
}

// The file may come over the network, so it is read before the lock is taken. It goes to the
// board byte for byte, as it lies in the library.
void TSerialUnit::UploadFile(const std::string &AFilename, const std::string &AAs, bool ANeedStop)
{
    if (!FComPort->Connected())
        return;
    const std::string Name = FileInFolder(GetPythonLibPath(), AFilename);
    if (Name.empty()) {
        DebugOutput("TSerialUnit.UploadFile - refused, outside the library folder: " + AFilename);
        std::string Text = GetLanguageString("UploadOutsideLibrary");
        if (const auto At = Text.find("%s"); At != std::string::npos)
            Text.replace(At, 2, AFilename);
        do_Notice(Text);
        return;
    }
    const std::string Text = ReadContentBytes(Name);
    if (!Trim(Text).empty())
        SaveToFile(AAs, Text, ANeedStop);
}

void TSerialUnit::do_Queue(const std::vector<std::string> &AEntries, bool ANeedStop, bool AHidden)
{
    FSerialLineParser->SetTypedLine(false);
    if (ANeedStop)
        do_Stop();
    for (const std::string &Entry : AEntries)
        FSendBuffer.push_back({Entry, AHidden});
    FSimpleThread->WakeUp();
}

void TSerialUnit::SetShowTransferEcho(bool AValue)
{
    FShowTransferEcho = AValue;
    if (AValue)
        FTransferEcho->Clear();
}

std::vector<TBoardFinding> TSerialUnit::TakeFindings()
{
    return FSerialLineParser->TakeFindings();
}

void TSerialUnit::SetExchange(TLineExchange *AExchange)
{
    FSerialLineParser->SetExchange(AExchange);
}

std::string TSerialUnit::GetText()
{
    if (const std::string Released = FRawRepl->Release(); !Released.empty())
        do_Show(Released);
    // A prompt held back in case an echo followed is shown once the board has gone quiet.
    if (std::string Held = FTransferEcho->Release(do_HiddenLineQueued()); !Held.empty()) {
        Held.erase(std::remove(Held.begin(), Held.end(), '\n'), Held.end());
        FSerialLineParser->Execute(Held);
    }
    std::string Text = FSerialLineParser->GetText();
    std::lock_guard Lock(FCS);
    Text += FNotices;
    FNotices.clear();
    return Text;
}

// The next line to be typed is one whose echo is hidden.
bool TSerialUnit::do_HiddenLineQueued()
{
    std::lock_guard Lock(FCS);
    return !FShowTransferEcho && !FSendBuffer.empty() && FSendBuffer.front().Hidden;
}

const std::vector<std::string> &TSerialUnit::GetPortList()
{
    std::lock_guard Lock(FCS);
    std::vector<std::string> Names;
    EnumerateSerialPorts(Names);
    FPortList.clear();
    for (const std::string &Name : Names) {
        const std::string Entry = Trim(Name.substr(0, Name.find('\0')));
        if (!Entry.empty())
            FPortList.push_back(Entry);
    }
    return FPortList;
}

bool TSerialUnit::Connected()
{
    std::lock_guard Lock(FCS);
    return FComPort->Connected();
}

std::string TSerialUnit::Port()
{
    std::lock_guard Lock(FCS);
    return FComPort->Port();
}

// A name of another kind (a board inside the program, a serial device) takes a port of that
// kind; the former one is kept, closed, for a write that may still hold it.
void TSerialUnit::SetPort(const std::string &AValue)
{
    std::lock_guard Lock(FCS);
    if (FComPort->Port() == AValue)
        return;
    const bool WasOpen = FComPort->Connected();
    FComPort->Close();
    if (FindNamedPort(AValue) || FindNamedPort(FComPort->Port())) {
        FFormerPorts.push_back(std::move(FComPort));
        FComPort = MakeBoardPort(AValue);
        do_Attach();
    }
    FComPort->SetPort(AValue);
    if (WasOpen)
        FComPort->Open();
}

void TSerialUnit::do_Attach()
{
    FComPort->OnAfterOpen = [this](TBoardPort *) { on_FComPort_AfterOpen(); };
    FComPort->OnRxChar = [this](TBoardPort *, int ACount) { on_FComPort_RxChar(ACount); };
    FComPort->OnAfterClose = [](TBoardPort *) {};
    FComPort->OnError = [this](TBoardPort *, int AError) { on_FComPort_Error(AError); };
}

bool TSerialUnit::RestartsWithoutMain()
{
    std::lock_guard Lock(FCS);
    return FComPort->RestartsWithoutMain();
}

std::vector<std::string> TSerialUnit::SendBuffer()
{
    std::lock_guard Lock(FCS);
    std::vector<std::string> Texts;
    for (const TSendEntry &Entry : FSendBuffer)
        Texts.push_back(Entry.Text);
    return Texts;
}

bool TSerialUnit::SendBufferEmpty()
{
    std::lock_guard Lock(FCS);
    return FSendBuffer.empty() && !FWriting;
}

void TSerialUnit::on_FSimpleThread_Execute(TSimpleThread *ASender)
{
    while (!ASender->Terminated()) {
        bool Sent = false;
        try {
            Sent = do_Send();
        } catch (const EComPort &E) {
            DebugOutput("TSerialUnit.on_FSimpleThread_Execute - " + std::string(E.what()));
            // A device that answers an input/output error is gone, as when the cable is pulled:
            // the port's home thread closes the link, as for a failed reception.
            if (E.PlatformError() == EIO || E.PlatformError() == ENXIO || E.PlatformError() == ENODEV) {
                FComPort->ReportError(E.PlatformError());
            } else if (!FIsTerminated) {
                std::lock_guard Lock(FCS);
                FSendBuffer.clear();
                if (FListener.PortChanged)
                    FListener.PortChanged(this, false);
            }
        } catch (const std::exception &E) {
            DebugOutput("TSerialUnit.on_FSimpleThread_Execute - " + std::string(E.what()));
        }
        // Entries leave at least SendInterval apart. Between them the worker waits for a new
        // entry or for the board to say something, so that an entry that finds the link idle
        // leaves at once.
        if (Sent) {
            const auto Next = std::chrono::steady_clock::now() + std::chrono::milliseconds(SendInterval);
            for (auto Now = std::chrono::steady_clock::now(); Now < Next && !ASender->Terminated();
                 Now = std::chrono::steady_clock::now())
                ASender->Sleep(static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(Next - Now).count()));
        } else {
            ASender->Sleep(SendInterval);
        }
    }
    FIsTerminated = true;
    FWorkerEnded = true;
}

// One entry per pass, and none while the board has not yet taken the previous one. The entry
// is written outside the lock, so that a long one never keeps the window or a stop waiting.
// Answers whether an entry went.
bool TSerialUnit::do_Send()
{
    TSendEntry Entry;
    unsigned Generation;
    {
        std::lock_guard Lock(FCS);
        if (!FComPort->Connected() || FSendBuffer.empty() || FSerialLock->IsLocked())
            return false;
        // Typed text waits while the raw REPL would take it for a program of its own; a stop
        // and the way back from the raw REPL never wait.
        const TSendEntry &Next = FSendBuffer.front();
        if (!Next.Transfer && !Next.LeavesRaw && !Next.Text.starts_with(TBoardCode::CtrlC)
            && FRawRepl->HoldsTypedText())
            return false;
        Entry = std::move(FSendBuffer.front());
        FSendBuffer.pop_front();
        Generation = FStopGeneration;
        FWriting = true;
        // Awaited before it is written, as the echo may come back at once, and before the queue
        // is unlocked, so that a prompt held for it is never let through in between.
        if (Entry.Hidden && !FShowTransferEcho)
            FTransferEcho->Expect(Entry.Text.substr(0, Entry.Text.find_last_not_of(TBoardCode::LineEnd) + 1));
        if (Entry.Starts) {
            std::lock_guard TailLock(FTailLock);
            FEchoFollower.Begin(Entry.Starts);
        }
    }
    struct TWritten {
        std::atomic<bool> &Writing;
        ~TWritten() { Writing = false; }
    } Written{FWriting};
    if (Entry.Transfer) {
        do_Transfer(Entry.Transfer, Generation);
        return true;
    }
    if (Entry.LeavesRaw)
        FRawRepl->Leaving();
    if (do_Write(Entry.Text, Generation))
        FSerialLock->Lock();
    return true;
}

// The board's raw REPL takes the transfer, or, when it does not answer, the echo framing does,
// for this transfer and every later one on the connection. A board that stops answering on the
// way is interrupted and taken back to its normal prompt.
void TSerialUnit::do_Transfer(const std::shared_ptr<TTransfer> &ATransfer, unsigned AGeneration)
{
    const TRawRepl::TSent Sent = FRawRepl->Send(
        ATransfer, [&](const std::string &AData) { return do_Write(AData, AGeneration); },
        [&] { return AGeneration != FStopGeneration || FIsTerminated; });
    std::lock_guard Lock(FCS);
    if (AGeneration != FStopGeneration)
        return;
    if (Sent == TRawRepl::rsNoAnswer) {
        DebugOutput("TSerialUnit.do_Transfer - the board's raw REPL did not answer; programs go line by line");
        FRawUnavailable = true;
        ATransfer->SetState(TTransfer::tsEcho);
        do_QueueEcho(ATransfer, true);
        // A board that was busy (starting up, say) may still take the Ctrl-A and greet late:
        // Ctrl-B first takes it back to its normal prompt, where the lines are typed.
        do_LeaveRaw();
    } else if (Sent == TRawRepl::rsFailed) {
        do_Stop();
        do_Notice(GetLanguageString("TransferFailed"));
    }
}

// Answers false when a stop or a close came before the whole text was written.
bool TSerialUnit::do_Write(const std::string &AText, unsigned AGeneration)
{
    for (std::size_t Done = 0; Done < AText.size(); Done += WritePiece) {
        if (AGeneration != FStopGeneration || FIsTerminated)
            return false;
        FComPort->WriteStr(AText.substr(Done, WritePiece));
    }
    return true;
}

void TSerialUnit::on_FComPort_Error(int AError)
{
    DebugOutput("TSerialUnit.on_FComPort_Error - " + std::string(std::strerror(AError)));
    do_PortLost();
}

// The device went away under the link: the link closes once and says so on the hub. Runs on
// the port's home thread, which alone may close the port.
void TSerialUnit::do_PortLost()
{
    {
        std::lock_guard Lock(FCS);
        if (!FComPort->Connected())
            return;
        do_DetachAndClose();
        FSendBuffer.clear();
        ++FStopGeneration;
    }
    FRawRepl->Wake();
    if (FListener.PortChanged)
        FListener.PortChanged(this, false);
}

void TSerialUnit::on_FComPort_AfterOpen()
{
    if (FAnnounceOpen && FListener.PortChanged)
        FListener.PortChanged(this, true);
}

void TSerialUnit::on_FComPort_RxChar(int ACount)
{
    std::string Text;
    FComPort->ReadStr(Text, ACount);
    if (Text.empty())
        return;
    {
        static const char *const Answers[] = {">>> ", "raw REPL; CTRL-B to exit", "MicroPython v"};
        constexpr std::size_t HeardSize = 64;
        std::lock_guard Lock(FTailLock);
        FTail = (FTail + Text).substr(std::max<std::size_t>(FTail.size() + Text.size(), TailSize) - TailSize);
        FHeard = (FHeard + Text).substr(std::max<std::size_t>(FHeard.size() + Text.size(), HeardSize) - HeardSize);
        FBoardHeard = true;
        if (std::any_of(std::begin(Answers), std::end(Answers),
                        [&](const char *AAnswer) { return FHeard.find(AAnswer) != std::string::npos; }))
            FBoardAnswered = true;
        if (FHeard.find(TBoardCode::StartedMarker) != std::string::npos)
            FBootScriptDone = true;
        FEchoFollower.Input(Text);
    }
    FSerialLock->Input(Text);
    Text = FRawRepl->Input(Text);
    // The prompt the raw REPL was entered from belongs to the transfer, as the echo of a
    // program's first line would.
    if (FRawRepl->TakeEnteredPrompt() && FTransferEcho->EndPrompt())
        Text.insert(0, "\r\n");
    do_Show(Text);
    // What the board said may be what the next entry waits for: its echo, its prompt, the end
    // of a program.
    FSimpleThread->WakeUp();
    if (FListener.Received)
        FListener.Received();
}

void TSerialUnit::do_Show(const std::string &AText)
{
    std::string Text = FTransferEcho->Filter(AText);
    Text.erase(std::remove(Text.begin(), Text.end(), '\n'), Text.end());
    if (!Text.empty())
        FSerialLineParser->Execute(Text);
}
