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

#include <chrono>

namespace {

// The view program's lines of the file, which are all it shows.
const char *const ViewLine = "> ";
// The board's events and the link's markers, which the output parser takes for itself.
const char *const SystemLine = "### System.";

// How often the link is asked for news while waiting.
constexpr int PollInterval = 10;
// How long an interrupted program may take to give the prompt back.
constexpr int StopTimeOut = 5000;
// How long an abandoned command waits for its interruption to leave.
constexpr int AbandonTimeOut = 1000;

} // namespace

TBoardSession::TBoardSession(TOutput AOutput) : FOutput(std::move(AOutput))
{
    TCore::Obj().View().Add(this);
    connect(&TSerial::Obj(), &TSerial::Output, this, &TBoardSession::on_Output);
    connect(&TSerial::Obj(), &TSerial::PortClosed, this, &TBoardSession::PortLost);
}

TBoardSession::~TBoardSession()
{
    TCore::Obj().View().Remove(this);
}

void TBoardSession::RunCode(const std::string &ASource)
{
    do_Transfer(smTransfer, TTransfer::Run(ASource));
}

void TBoardSession::SaveToFile(const std::string &AFilename, const std::string &AText)
{
    do_Transfer(smTransfer, TTransfer::Save(AFilename, AText));
}

void TBoardSession::ReadFile(const std::string &AFilename)
{
    do_Transfer(smTransfer, TTransfer::Read(AFilename, true));
}

void TBoardSession::Command(const std::string &AText)
{
    do_Transfer(AText.starts_with("/view") ? smView : smTransfer, TTransfer::Command(AText));
}

void TBoardSession::do_Transfer(TMode AMode, const std::shared_ptr<TTransfer> &ATransfer)
{
    do_Start(AMode);
    FTransfer = ATransfer;
    FTransferText = std::make_shared<std::string>();
    ATransfer->SetOnOutput([Text = FTransferText](const std::string &AText) { *Text += AText; });
    TSerial::Obj().Transfer(ATransfer, true);
}

void TBoardSession::Reset()
{
    do_Transfer(smTransfer, TTransfer::Restart());
}

void TBoardSession::Update()
{
    do_Start(smUpdate);
    TUpdateControl::Obj().Update();
}

void TBoardSession::Stop()
{
    do_Start(smStop);
    TSerial::Obj().Stop();
}

// What the link still holds from before is not the new command's.
void TBoardSession::do_Start(TMode AMode)
{
    FEnded = true;
    TSerial::Obj().Drain();
    FMode = AMode;
    FTransfer.reset();
    FTransferText.reset();
    FPending.clear();
    FEnded = false;
    FBoardError = false;
    FTransferFailed = false;
    FUpdateDone = false;
    FQueueSent = false;
    FSilent = false;
}

void TBoardSession::Poll()
{
    // The hub's messages (the updater's end) were posted while the text now waiting was parsed.
    QCoreApplication::sendPostedEvents();
    TSerial::Obj().Drain();
    if (FEnded)
        return;
    switch (FMode) {
    case smTransfer:
    case smView:
        do_FollowTransfer();
        break;
    case smUpdate:
        FEnded = FUpdateDone && (FBoardError || do_AtPrompt());
        break;
    case smStop:
        FEnded = do_QueueSent() && do_AtPrompt() && !TSerial::Obj().Stopping();
        break;
    }
}

bool TBoardSession::do_QueueSent()
{
    TSerialUnit *Unit = TSerial::Obj().Unit();
    FQueueSent = FQueueSent || !Unit || Unit->SendBufferEmpty();
    return FQueueSent;
}

bool TBoardSession::do_AtPrompt() const
{
    TSerialUnit *Unit = TSerial::Obj().Unit();
    return Unit && Unit->AtPrompt();
}

// The link's text, as shown, for a stop, which no transfer follows; the library update tells
// only how it ended. What arrives before the stop's Ctrl-C has left was printed before it.
void TBoardSession::on_Output(const std::string &AText)
{
    if (FEnded || FMode != smStop || !do_QueueSent())
        return;
    FPending += AText;
    do_Lines(FPending, [this](const std::string &ALine) { do_Emit(ALine + "\n"); });
}

// The transfer's output line by line, then, once the board is back at its prompt, its error.
void TBoardSession::do_FollowTransfer()
{
    std::string &Text = *FTransferText;
    do_Lines(Text, [this](const std::string &ALine) { do_TransferLine(ALine); });
    if (FTransfer->Ended()) {
        if (!Text.empty())
            do_TransferLine(Text);
        Text.clear();
        const std::string Error = FTransfer->ErrorText();
        for (const std::string &Line : SplitLines(Error))
            do_Emit(Line + "\n");
        FBoardError = !Error.empty();
        FEnded = true;
    }
    FTransferFailed = FTransfer->State() == TTransfer::tsFailed;
}

void TBoardSession::do_TransferLine(const std::string &ALine)
{
    if (ALine.starts_with(SystemLine))
        return;
    if (FMode == smView && ALine.starts_with(ViewLine))
        do_Emit(ALine.substr(2) + "\n");
    else
        do_Emit(ALine + "\n");
}

void TBoardSession::do_Lines(std::string &AText, const std::function<void(const std::string &)> &ALine)
{
    std::size_t Start = 0;
    for (auto End = AText.find("\r\n"); End != std::string::npos; End = AText.find("\r\n", Start)) {
        ALine(AText.substr(Start, End - Start));
        Start = End + 2;
    }
    AText.erase(0, Start);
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
    if (!FEnded)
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
    if (FEnded)
        return;
    std::string Text;
    if (FTransferText)
        Text = std::exchange(*FTransferText, std::string());
    else
        Text = std::exchange(FPending, std::string());
    if (!Text.empty())
        do_Emit(Text + "\n");
}

// Only the interruption itself is waited for: a board that answers nothing must not keep the
// caller past its own time-out.
void TBoardSession::Abandon()
{
    do_Start(smStop);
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

void TBoardSession::PortLost()
{
    FPortClosed = true;
}

void TBoardSession::rp_UpdateDone(TJsonData &AJsonData)
{
    if (FMode != smUpdate || FEnded)
        return;
    FUpdateDone = true;
    FBoardError = AJsonData.Values("Ok") != "true";
    if (FBoardError)
        do_Emit(AJsonData.Values("Reason") + "\n");
}
