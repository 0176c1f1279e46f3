#include "board/BoardSession.h"

#include "board/Serial.h"
#include "board/SerialUnit.h"
#include "board/Transfer.h"
#include "board/UpdateControl.h"
#include "core/Core.h"
#include "support/ZunaLibBase.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace {

const char *const ViewLine = "> ";
const char *const ContinuationPrompt = "... ";
const char *const ResetLine = "import machine; machine.reset()";
const char *const ProgramEcho = "exec(_codes_)";
const char *const ProgramBuildEcho = "_codes_ = ";
// The board's events and the link's markers, which the output parser takes for itself.
const char *const SystemLine = "### System.";
// The lines the library updater types into the board's updater program.
const char *const UpdaterLines[] = {"e:", "v:", "o:", "w:", "c:", "r:"};

// How often the link's display text is taken while waiting.
constexpr int PollInterval = 10;
// How long an interrupted program may take to give the prompt back.
constexpr int StopTimeOut = 5000;
// How long an abandoned command waits for its interruption to leave.
constexpr int AbandonTimeOut = 1000;

std::string WithoutLineEnd(const std::string &AEntry)
{
    std::string Line = AEntry;
    while (!Line.empty() && (Line.back() == '\n' || Line.back() == '\r'))
        Line.pop_back();
    return Line;
}

} // namespace

// The session follows its command by the board's echo of the lines sent, so it asks the link
// to hand that echo on.
TBoardSession::TBoardSession(TOutput AOutput)
    : FOutput(std::move(AOutput)), FShowedTransferEcho(TSerial::Obj().ShowTransferEcho())
{
    TSerial::Obj().SetShowTransferEcho(true);
    TCore::Obj().View().Add(this);
    connect(&TSerial::Obj(), &TSerial::Output, this, &TBoardSession::on_Output);
}

TBoardSession::~TBoardSession()
{
    TCore::Obj().View().Remove(this);
    TSerial::Obj().SetShowTransferEcho(FShowedTransferEcho);
}

void TBoardSession::Send(const TBoardRequest &ARequest)
{
    do_Start(smEcho, ARequest.Entries);
    if (ARequest.NeedStop)
        TSerial::Obj().Interrupt();
    for (const std::string &Entry : ARequest.Entries)
        TSerial::Obj().Write(Entry);
}

void TBoardSession::RunCode(const std::string &ASource)
{
    do_Transfer(smEcho, TTransfer::Run(ASource));
}

void TBoardSession::SaveToFile(const std::string &AFilename, const std::string &AText)
{
    do_Transfer(smSave, TTransfer::Save(AFilename, AText));
}

// The transfer reports what the board printed for it and when it has ended; should the link
// send it in echo framing instead, the session follows the echo as for any request.
void TBoardSession::do_Transfer(TMode AMode, const std::shared_ptr<TTransfer> &ATransfer)
{
    do_Start(AMode, ATransfer->EchoEntries());
    FTransfer = ATransfer;
    FTransferText = std::make_shared<std::string>();
    ATransfer->SetOnOutput([Text = FTransferText](const std::string &AText) { *Text += AText; });
    TSerial::Obj().Transfer(ATransfer, true);
}

void TBoardSession::ReadFile(const std::string &AFilename)
{
    do_Transfer(smEcho, TTransfer::Read(AFilename, true));
}

void TBoardSession::Command(const std::string &AText)
{
    TBoardRequest Request = TBoardCode::WriteLn(AText);
    Request.NeedStop = true;
    Send(Request);
    if (AText.starts_with("/view"))
        FMode = smView;
}

void TBoardSession::Reset()
{
    Send({true, {std::string(ResetLine) + TBoardCode::LineEnd}});
    FNeedBanner = true;
}

void TBoardSession::Update()
{
    if (TUpdateControl::Obj().ByTransfer())
        do_Start(smUpdateByTransfer, {});
    else
        do_Start(smUpdate, {ProgramEcho});
    TUpdateControl::Obj().Update();
}

void TBoardSession::Stop()
{
    do_Start(smStop, {});
    TSerial::Obj().Stop();
}

void TBoardSession::do_Start(TMode AMode, const std::vector<std::string> &AEntries)
{
    FMode = AMode;
    FEchoIndex.clear();
    FEchoCount = 0;
    for (const std::string &Entry : AEntries)
        if (Entry != TBoardCode::CtrlC)
            FEchoIndex[WithoutLineEnd(Entry)].push_back(FEchoCount++);
    FEchoesSeen = 0;
    FPending.clear();
    FNoPromptBefore = 0;
    FNeedBanner = false;
    FBannerSeen = false;
    FBoardError = false;
    FPromptSeen = false;
    FUpdateDone = false;
    FQueueSent = false;
    FSilent = false;
    FTransfer.reset();
    FTransferText.reset();
    FTransferFailed = false;
}

void TBoardSession::Poll()
{
    // Board events were posted while the text now waiting was parsed; handling them first
    // lets a banner count before the prompt that followed it.
    QCoreApplication::sendPostedEvents();
    TSerial::Obj().Drain();
    if (FTransfer && FTransfer->State() != TTransfer::tsEcho)
        do_FollowTransfer();
}

void TBoardSession::on_Output(const std::string &AText)
{
    // The display text shows the same output as the transfer, which hands it on itself.
    if (FTransfer && FTransfer->State() != TTransfer::tsEcho)
        return;
    TSerialUnit *Unit = TSerial::Obj().Unit();
    FQueueSent = FQueueSent || !Unit || Unit->SendBufferEmpty();
    // What arrives before Ctrl-C has left was printed before it: leftovers.
    if (FMode == smStop && !FQueueSent)
        return;
    Receive(AText);
}

void TBoardSession::Receive(const std::string &AText)
{
    // Only the new text can hold a line end that was not there before.
    std::size_t Start = 0;
    std::size_t End = FPending.empty() ? 0 : FPending.size() - 1;
    FPending += AText;
    for (End = FPending.find("\r\n", End); End != std::string::npos; End = FPending.find("\r\n", Start)) {
        do_Line(FPending.substr(Start, End - Start));
        Start = End + 2;
    }
    FPending.erase(0, Start);
    FNoPromptBefore = Start > 0 ? 0 : FNoPromptBefore;
    do_Tail();
}

// The program's output line by line, then, once the board is back at its prompt, its error.
void TBoardSession::do_FollowTransfer()
{
    const TTransfer::TState State = FTransfer->State();
    std::string &Text = *FTransferText;
    std::size_t Start = 0;
    for (auto End = Text.find("\r\n"); End != std::string::npos; End = Text.find("\r\n", Start)) {
        do_TransferLine(Text.substr(Start, End - Start));
        Start = End + 2;
    }
    Text.erase(0, Start);
    if (State == TTransfer::tsDone) {
        if (!Text.empty())
            do_TransferLine(Text);
        Text.clear();
        const std::string Error = FTransfer->ErrorText();
        for (const std::string &Line : SplitLines(Error))
            do_Emit(Line + "\n");
        FBoardError = !Error.empty();
        FPromptSeen = true;
    }
    FTransferFailed = State == TTransfer::tsFailed;
}

void TBoardSession::do_TransferLine(const std::string &ALine)
{
    if (!ALine.starts_with(SystemLine))
        do_Emit(ALine + "\n");
}

std::string TBoardSession::do_StripPrompts(const std::string &ALine, bool &AHadPrompt)
{
    std::string Line = ALine;
    AHadPrompt = false;
    for (;;) {
        if (Line.starts_with(Prompt) || Line.starts_with(ContinuationPrompt))
            Line.erase(0, 4);
        else if (Line == ">>>" || Line == "...")
            Line.clear();
        else
            return Line;
        AHadPrompt = true;
    }
}

bool TBoardSession::do_IsEcho(const std::string &AText)
{
    if (FMode == smUpdate) {
        if (AText == ProgramEcho) {
            FEchoesSeen = FEchoCount;
            return true;
        }
        if (FEchoesSeen == 0)
            return AText.starts_with(ProgramBuildEcho);
        for (const char *Prefix : UpdaterLines)
            if (AText.starts_with(Prefix))
                return true;
        return AText.empty();
    }
    // Searching onwards rather than at the next place keeps the rest in step should the
    // board have swallowed one line.
    const auto Found = FEchoIndex.find(AText);
    if (Found == FEchoIndex.end())
        return false;
    const auto Next = std::lower_bound(Found->second.begin(), Found->second.end(), FEchoesSeen);
    if (Next == Found->second.end())
        return false;
    FEchoesSeen = *Next + 1;
    return true;
}

void TBoardSession::do_Line(const std::string &ALine)
{
    bool HadPrompt = false;
    const std::string Text = do_StripPrompts(ALine, HadPrompt);
    // A bare prompt is the board's own until the program runs; after that it is a line the
    // program printed, as the board's last prompt never has a line end.
    const bool BarePrompt = HadPrompt && Text.empty() && (FMode == smStop || FEchoesSeen < FEchoCount);
    if (FPromptSeen || do_IsEcho(Text) || BarePrompt)
        return;
    // Until the board has echoed the first line it printed for something older.
    if (FMode != smStop && FEchoesSeen == 0)
        return;
    if (FMode != smStop && Text == Traceback)
        FBoardError = true;
    // The prompt shows what each f.write() answered: the count of characters written.
    if (FMode == smSave && !Text.empty() && Text.find_first_not_of("0123456789") == std::string::npos)
        return;
    // The view program prints nothing but the file's lines behind "> " (its markers are the
    // link's and never shown), or the board's error.
    if (FMode == smView && Text.starts_with(ViewLine)) {
        do_Emit(Text.substr(2) + "\n");
        return;
    }
    // Only echoes and bare prompts are the board's own; a line the program printed is shown
    // as printed, even when it begins like a prompt.
    do_Emit(ALine + "\n");
}

void TBoardSession::do_Tail()
{
    if (FPromptSeen)
        return;
    const auto At =
        FPending.find(">>>", FNoPromptBefore) == std::string::npos ? std::string::npos : FPending.rfind(">>>");
    if (At == std::string::npos) {
        FNoPromptBefore = FPending.size() > 2 ? FPending.size() - 2 : 0;
        return;
    }
    // A prompt before the last echo is the one the echo is typed behind.
    if (FEchoesSeen < FEchoCount)
        return;
    if (FNeedBanner && !FBannerSeen && !FBoardError)
        return;
    bool HadPrompt = false;
    const std::string Before = FPending.substr(0, At);
    if (!do_StripPrompts(Before, HadPrompt).empty() && (FMode == smStop || FEchoesSeen > 0))
        do_Emit(Before + "\n");
    FPending.clear();
    FPromptSeen = true;
}

void TBoardSession::do_Emit(const std::string &AText)
{
    if (FOutput && !FSilent)
        FOutput(AText);
}

TBoardSession::TResult TBoardSession::Result() const
{
    if (FPortClosed)
        return srPortClosed;
    if (FTransferFailed)
        return srTimeOut;
    // The updater is done once the board has reported its last file; the board is at its prompt
    // again a moment later, and the next command can rely on the flash from then on.
    if (FMode == smUpdateByTransfer) {
        if (FUpdateDone && FBoardError)
            return srBoardError;
        TSerialUnit *Unit = TSerial::Obj().Unit();
        return FUpdateDone && Unit && Unit->AtPrompt() ? srDone : srRunning;
    }
    if (!FPromptSeen)
        return srRunning;
    if (FMode == smStop)
        return srStopped;
    return FBoardError ? srBoardError : srDone;
}

TBoardSession::TResult TBoardSession::Wait(int ATimeOutMs)
{
    using namespace std::chrono;
    auto Deadline = steady_clock::now() + milliseconds(ATimeOutMs);
    QEventLoop Loop;
    QTimer Timer;
    QObject::connect(&Timer, &QTimer::timeout, &Loop, [&] {
        if (FStopRequested.exchange(false) && FMode != smStop) {
            Poll();
            FlushPartial();
            Stop();
            Deadline = steady_clock::now() + milliseconds(StopTimeOut);
        }
        Poll();
        if (Result() != srRunning || steady_clock::now() >= Deadline)
            Loop.quit();
    });
    Timer.start(PollInterval);
    Poll();
    if (Result() == srRunning)
        Loop.exec();
    const TResult Answer = Result();
    if (Answer == srRunning)
        return FMode == smStop ? srStopped : srTimeOut;
    return Answer;
}

void TBoardSession::FlushPartial()
{
    if (FPromptSeen)
        return;
    std::string Text;
    if (FTransfer && FTransferText && FTransfer->State() != TTransfer::tsEcho) {
        Text = *FTransferText;
        FTransferText->clear();
    } else if (FEchoesSeen > 0 || FMode == smStop) {
        bool HadPrompt = false;
        Text = do_StripPrompts(FPending, HadPrompt);
        FPending.clear();
        FNoPromptBefore = 0;
    }
    if (!Text.empty())
        do_Emit(Text + "\n");
}

// Only the interruption itself is waited for: a board that answers nothing must not keep the
// caller past its own time-out.
void TBoardSession::Abandon()
{
    do_Start(smStop, {});
    FSilent = true;
    TSerial::Obj().Interrupt();
    QEventLoop Loop;
    QTimer Timer;
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(AbandonTimeOut);
    QObject::connect(&Timer, &QTimer::timeout, &Loop, [&] {
        TSerialUnit *Unit = TSerial::Obj().Unit();
        if (!Unit || Unit->SendBufferEmpty() || std::chrono::steady_clock::now() >= Deadline)
            Loop.quit();
    });
    Timer.start(PollInterval);
    Loop.exec();
}

void TBoardSession::RequestStop()
{
    FStopRequested = true;
}

void TBoardSession::rp_PortClosed(TJsonData &)
{
    FPortClosed = true;
}

void TBoardSession::rp_UpdateDone(TJsonData &AJsonData)
{
    if (FMode != smUpdateByTransfer)
        return;
    FUpdateDone = true;
    FBoardError = AJsonData.Values("Ok") != "true";
}

void TBoardSession::rp_Refresh(TJsonData &)
{
    FBannerSeen = true;
}
