#include "board/Serial.h"

#include "board/BoardCode.h"
#include "board/BoardPort.h"
#include "board/NamedPorts.h"
#include "board/SerialUnit.h"
#include "core/Core.h"
#include "core/Globals.h"
#include "core/JsonData.h"
#include "core/MultiLanguage.h"
#include "core/Sys.h"
#include "core/View.h"
#include "support/DebugTools.h"
#include "support/NamedShareMemory.h"
#include "support/ZunaLibBase.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>

namespace {

// Closes the link while the application object, and everything the units use, still exists.
void CloseAtExit()
{
    TSerial::Obj().Close();
}

} // namespace

TSerial::TSerial() : FDrainTimer(std::make_unique<QTimer>())
{
    FDrainTimer->setInterval(DrainInterval);
    connect(FDrainTimer.get(), &QTimer::timeout, this, &TSerial::Drain);
}

// Waits for every worker to leave; each ends within a write time-out once asked to stop.
TSerial::~TSerial()
{
    Close();
    FRetired.clear();
}

TSerial &TSerial::Obj()
{
    static TSerial *Instance = [] {
        if (QCoreApplication::instance())
            qAddPostRoutine(CloseAtExit);
        TCore::Obj().SetOnStopSerialLink([] { TSerial::Obj().Terminate(); });
        return new TSerial;
    }();
    return *Instance;
}

namespace {

std::atomic<int> AnswerWaitMs{TSerial::AnswerTimeOut};

long long SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// What the student is told at each step of a stop that Ctrl-C did not end: the hub's step
// name and the key of the interface text.
struct TStopWords {
    const char *Step;
    const char *Key;
};

const TStopWords StopWords[] = {
    {"Again", "StopAgain"},           {"SoftReset", "StopSoftReset"},    {"HardReset", "StopHardReset"},
    {"PressReset", "StopPressReset"}, {"Restart", "StopRestartVirtual"}, {"Stopped", "StopDone"},
    {"GaveUp", "StopGaveUp"},
};

} // namespace

void TSerial::SetAnswerWait(int AMs)
{
    AnswerWaitMs = AMs;
}

int TSerial::AnswerWait()
{
    return AnswerWaitMs;
}

void TSerial::Connect(const std::string &AText, bool ATellFailure)
{
    // Waiting for a board's answer runs the event loop, which may bring another connect.
    if (FConnecting) {
        DebugOutput("TSerial.Connect - already connecting; ignored: " + AText);
        return;
    }
    const std::string Port = Trim(AText.find(' ') == std::string::npos ? AText : TextAfterFirst(AText, " "));
    if (!ATellFailure && FindNamedPort(Port)) {
        FLastError = NotSearched;
        return;
    }
    Close();
    do_Open(Port, ATellFailure);
}

void TSerial::Open()
{
    if (FConnecting)
        return;
    const std::string Name = FSerialUnit ? FSerialUnit->Port() : std::string();
    Close();
    do_Open(Name, true);
}

void TSerial::ReportConnectFailed(const std::string &APort, const std::string &AReason)
{
    TJsonData Failed;
    Failed.SetValues("Code", "ConnectFailed");
    Failed.SetValues("Port", APort);
    Failed.SetValues("Reason", AReason);
    TCore::Obj().View().AsyncBroadcast(Failed.Text());
}

void TSerial::do_Open(const std::string &APort, bool ATellFailure)
{
    FConnecting = true;
    struct TDone {
        bool &Connecting;
        ~TDone() { Connecting = false; }
    } Done{FConnecting};
    auto Unit = do_NewUnit();
    Unit->SetAnnounceOpen(false);
    try {
        Unit->SetPort(APort);
        Unit->Open();
        // The unit is the link's while it waits, so that what the board says reaches the terminal.
        FSerialUnit = std::move(Unit);
        TSerialUnit *const Probed = FSerialUnit.get();
        FProbing = true;
        const bool Answered = do_AwaitAnswer(Probed);
        FProbing = false;
        if (FSerialUnit.get() != Probed) {
            // Closed while it waited (the port went, the program is ending): nothing to undo.
            FLastError = NoAnswer;
            return;
        }
        if (Answered) {
            FLastError.clear();
            do_PortChanged(Probed, true);
            return;
        }
        FLastError = NoAnswer;
        Unit = std::move(FSerialUnit);
    } catch (const EComPort &E) {
        FLastError = E.what() + (E.Reason().empty() ? std::string() : ": " + E.Reason());
    } catch (const std::exception &E) {
        FLastError = E.what();
    }
    FProbing = false;
    if (Unit) {
        DebugOutput("TSerial.do_Open - " + APort + ": " + FLastError);
        Unit->Close();
        do_Retire(std::move(Unit));
    }
    if (ATellFailure)
        ReportConnectFailed(APort, PortFailureText(APort, FLastError));
}

// Ctrl-C brings a board's normal prompt back, whatever it ran; one left in its raw REPL
// answers Ctrl-B instead. A board that says something but no prompt yet (it is starting) gets
// as long again, and Ctrl-C again and again: a board reads Ctrl-C as an interrupt only while a
// program runs, so one that came while it started is lost and its main.py would run on.
bool TSerial::do_AwaitAnswer(TSerialUnit *AUnit)
{
    const int Wait = AnswerWait();
    if (Wait <= 0)
        return true;
    AUnit->Write(TBoardCode::CtrlC);
    const auto Start = std::chrono::steady_clock::now();
    bool LeftRaw = false;
    long long LastInterrupt = 0;
    // Set once the board was started again: how long its start may take.
    long long RestartLimit = -1;
    // When the board was first heard.
    long long HeardAt = -1;
    QEventLoop Loop;
    QTimer Timer;
    QObject::connect(&Timer, &QTimer::timeout, &Loop, [&] {
        const auto Elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - Start).count();
        if (FSerialUnit.get() != AUnit || AUnit->BoardAnswered() || !AUnit->Connected()) {
            Loop.quit();
            return;
        }
        if (Elapsed >= (RestartLimit >= 0 ? RestartLimit : AUnit->BoardHeard() ? 2 * Wait : Wait)) {
            // A board that speaks but never shows its prompt runs a main.py that ignores
            // Ctrl-C: it is started again, and Ctrl-C goes out all the while it starts.
            if (RestartLimit < 0 && AUnit->BoardHeard() && AUnit->HardReset()) {
                DebugOutput("TSerial.do_AwaitAnswer - " + AUnit->Port() + " shows no prompt; started again");
                RestartLimit = Elapsed + TStopEscalation::BootWaitMs;
                return;
            }
            Loop.quit();
            return;
        }
        if (RestartLimit >= 0) {
            // A board that starts without main.py by itself needs none, and each would be a
            // prompt of its own once it is there.
            if (!AUnit->RestartsWithoutMain())
                AUnit->WriteNow(TBoardCode::CtrlC);
        } else if (!LeftRaw && Elapsed >= Wait / 2) {
            LeftRaw = true;
            AUnit->Write(TSerialUnit::LeaveRaw);
        } else if (AUnit->BoardHeard() && Elapsed - LastInterrupt >= InterruptRepeatMs) {
            // boot.py is left to finish: main.py is what may never end.
            if (HeardAt < 0)
                HeardAt = Elapsed;
            if (AUnit->BootScriptDone() || Elapsed - HeardAt >= BootScriptMs) {
                LastInterrupt = Elapsed;
                AUnit->Write(TBoardCode::CtrlC);
            }
        }
    });
    Timer.start(static_cast<int>(TStopEscalation::BootInterruptMs));
    Loop.exec();
    const bool Answered = FSerialUnit.get() == AUnit && AUnit->BoardAnswered() && AUnit->Connected();
    if (Answered && RestartLimit >= 0)
        AUnit->Notice(AUnit->RestartsWithoutMain() ? GetLanguageString("ConnectWithoutMainVirtual")
                                                   : GetLanguageString("ConnectWithoutMain"));
    return Answered;
}

void TSerial::Close()
{
    if (FSerialUnit) {
        FSerialUnit->Close();
        do_Retire(std::move(FSerialUnit));
    }
    FDrainTimer->stop();
    do_FreeEndedUnits();
}

void TSerial::Terminate()
{
    if (!FSerialUnit || FSerialUnit->IsTerminated())
        return;
    try {
        FSerialUnit->Terminate();
    } catch (const std::exception &E) {
        DebugOutput("TSerial.Terminate - " + std::string(E.what()));
    }
    do_Retire(std::move(FSerialUnit));
}

// A closed unit's worker may still be finishing its pass, so the unit is kept until it has left.
void TSerial::do_Retire(std::unique_ptr<TSerialUnit> AUnit)
{
    FRetired.push_back(std::move(AUnit));
    do_FreeEndedUnits();
}

void TSerial::do_FreeEndedUnits()
{
    std::erase_if(FRetired, [](const std::unique_ptr<TSerialUnit> &AUnit) { return AUnit->WorkerEnded(); });
}

TSerialUnit &TSerial::do_Unit()
{
    if (!FSerialUnit)
        FSerialUnit = do_NewUnit();
    return *FSerialUnit;
}

// A unit tells its port's changes from any thread and its reception on this one; both reach
// this object's thread, where a retired unit is no longer heard.
std::unique_ptr<TSerialUnit> TSerial::do_NewUnit()
{
    auto Unit = std::make_unique<TSerialUnit>(TSerialUnit::TListener{
        [this](TSerialUnit *AUnit, bool AOpen) {
            QMetaObject::invokeMethod(
                this, [this, AUnit, AOpen] { do_PortChanged(AUnit, AOpen); }, Qt::QueuedConnection);
        },
        [this] { do_DrainSoon(); }});
    Unit->SetShowTransferEcho(FShowTransferEcho);
    Unit->SetExchange(FExchange);
    FDrainTimer->start();
    return Unit;
}

void TSerial::do_PortChanged(TSerialUnit *AUnit, bool AOpen)
{
    if (AUnit != FSerialUnit.get())
        return;
    if (AOpen) {
        TCore::Obj().View().sp_PortOpened();
        emit PortOpened();
    } else {
        Drain();
        TCore::Obj().View().sp_PortClosed();
        emit PortClosed();
    }
}

void TSerial::do_DrainSoon()
{
    if (FDrainPosted)
        return;
    FDrainPosted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            FDrainPosted = false;
            Drain();
        },
        Qt::QueuedConnection);
}

void TSerial::Drain()
{
    // A subscriber that shows its own line drains first; what it is shown meanwhile is told once.
    if (FDraining || !FSerialUnit)
        return;
    FDraining = true;
    struct TDone {
        bool &Draining;
        ~TDone() { Draining = false; }
    } Done{FDraining};
    const std::string Text = FSerialUnit->GetText();
    for (const TBoardFinding &Finding : FSerialUnit->TakeFindings())
        do_Act(Finding);
    do_FollowRun();
    if (!Text.empty())
        emit Output(Text);
}

namespace {

// ASCII case folding leaves the bytes of other UTF-8 characters alone, so positions found in
// the folded copy hold in the original.
std::string ReplaceIgnoreCase(const std::string &AText, const std::string &AOld, const std::string &ANew)
{
    const auto Folded = [](std::string AValue) {
        std::transform(AValue.begin(), AValue.end(), AValue.begin(),
                       [](unsigned char C) { return static_cast<char>(std::tolower(C)); });
        return AValue;
    };
    const std::string Text = Folded(AText);
    const std::string Sought = Folded(AOld);
    std::string Result;
    std::string::size_type From = 0;
    for (auto At = Text.find(Sought); At != std::string::npos; At = Text.find(Sought, From)) {
        Result.append(AText, From, At - From);
        Result += ANew;
        From = At + Sought.size();
    }
    Result.append(AText, From);
    return Result;
}

} // namespace

void TSerial::do_Act(const TBoardFinding &AFinding)
{
    switch (AFinding.Kind) {
    case TBoardFinding::bfMessage:
        TCore::Obj().View().AsyncBroadcast(AFinding.Text);
        emit BoardMessage(AFinding.Text);
        break;
    case TBoardFinding::bfReboot:
        WriteLn(TBoardCode::ResetLine);
        break;
    case TBoardFinding::bfBanner:
        SetBoardType(AFinding.Name);
        SetBoardVersion(AFinding.Text);
        TCore::Obj().View().sp_Refresh();
        emit BannerSeen(AFinding.Name, AFinding.Text);
        break;
    case TBoardFinding::bfFileViewed:
        // The editor opens the file with the computer's address where the file asks for it.
        TNamedShareMemory::Write("editor.filename", AFinding.Name);
        TNamedShareMemory::Write("editor.text", ReplaceIgnoreCase(AFinding.Text, "@MacAddress", GetMacAddress()));
        TCore::Obj().View().sp_ShowEditor();
        break;
    }
}

void TSerial::do_WatchRun(const std::shared_ptr<TTransfer> &ATransfer)
{
    if (!ATransfer || !ATransfer->TakesInput())
        return;
    FRun = ATransfer;
    FRunState = TTransfer::tsQueued;
    do_FollowRun();
}

// A run is told from its transfer's own states: begun once the board runs it (or its lines go
// in echo framing), ended once the board is back at its prompt.
void TSerial::do_FollowRun()
{
    if (!FRun)
        return;
    const TTransfer::TState State = FRun->State();
    const bool Ended = FRun->Ended();
    if (State == FRunState && !Ended)
        return;
    const bool Began = FRunState == TTransfer::tsRunning || FRunState == TTransfer::tsEcho;
    FRunState = State;
    if (!Began && State != TTransfer::tsSending && State != TTransfer::tsFailed)
        emit RunStarted();
    if (Ended) {
        FRun.reset();
        emit RunEnded();
    } else if (State == TTransfer::tsFailed) {
        const std::string Reason = FRun->Reason();
        FRun.reset();
        emit RunFailed(Reason);
    }
}

void TSerial::SetShowTransferEcho(bool AValue)
{
    FShowTransferEcho = AValue;
    if (FSerialUnit)
        FSerialUnit->SetShowTransferEcho(AValue);
}

std::string TSerial::Port()
{
    return FSerialUnit ? FSerialUnit->Port() : std::string();
}

void TSerial::SetPort(const std::string &AValue)
{
    do_Unit().SetPort(AValue);
}

std::vector<std::string> TSerial::PortList()
{
    return do_Unit().GetPortList();
}

void TSerial::SetExchange(TLineExchange *AExchange)
{
    FExchange = AExchange;
    if (FSerialUnit)
        FSerialUnit->SetExchange(AExchange);
}

bool TSerial::Connected()
{
    return FSerialUnit && !FProbing && FSerialUnit->Connected();
}

void TSerial::Notice(const std::string &AText)
{
    do_Unit().Notice(AText);
}

void TSerial::Interrupt()
{
    FStopEscalation.Cancel();
    if (FSerialUnit)
        FSerialUnit->Stop();
}

void TSerial::Stop()
{
    if (!FSerialUnit)
        return;
    FSerialUnit->Stop();
    FStopEscalation.Start(SteadyMs());
    if (!FStopTimer) {
        FStopTimer = std::make_unique<QTimer>();
        FStopTimer->setInterval(static_cast<int>(TStopEscalation::BootInterruptMs));
        QObject::connect(FStopTimer.get(), &QTimer::timeout, [this] { do_StopTick(); });
    }
    FStopTimer->start();
}

bool TSerial::Stopping() const
{
    return FStopEscalation.Active();
}

void TSerial::do_StopTick()
{
    if (!FSerialUnit || !FSerialUnit->Connected())
        FStopEscalation.Cancel();
    if (!FStopEscalation.Active()) {
        FStopTimer->stop();
        return;
    }
    const long long Now = SteadyMs();
    const bool WithoutMain = FSerialUnit->RestartsWithoutMain();
    using TStep = TStopEscalation::TStep;
    switch (FStopEscalation.Next(Now, FSerialUnit->AtPrompt())) {
    case TStep::Waiting:
        break;
    case TStep::InterruptAgain:
        do_TellStop("Again");
        FSerialUnit->WriteNow(TBoardCode::CtrlC);
        break;
    case TStep::SoftReset:
        do_TellStop("SoftReset");
        FSerialUnit->WriteNow(TBoardCode::CtrlD);
        break;
    case TStep::HardReset: {
        const bool Moved = FSerialUnit->HardReset();
        FStopEscalation.HardResetTried(Now, Moved);
        do_TellStop(WithoutMain ? "Restart" : Moved ? "HardReset" : "PressReset");
        break;
    }
    case TStep::Stopped:
        if (FStopEscalation.Escalated())
            do_TellStop("Stopped");
        break;
    case TStep::GaveUp:
        do_TellStop("GaveUp");
        break;
    }
    if (FStopEscalation.InterruptDue(Now) && !WithoutMain)
        FSerialUnit->WriteNow(TBoardCode::CtrlC);
}

void TSerial::do_TellStop(const char *AStep)
{
    const auto Words = std::find_if(std::begin(StopWords), std::end(StopWords),
                                    [&](const TStopWords &AWords) { return std::string(AWords.Step) == AStep; });
    const std::string Text = GetLanguageString(Words->Key);
    FSerialUnit->Notice(Text);
    TJsonData Step;
    Step.SetValues("Code", "StopStep");
    Step.SetValues("Step", AStep);
    Step.SetValues("Msg", Text);
    TCore::Obj().View().AsyncBroadcast(Step.Text());
}

void TSerial::TypeLn(const std::string &AText)
{
    FStopEscalation.Cancel();
    if (FSerialUnit)
        FSerialUnit->TypeLn(AText);
}

void TSerial::Write(const std::string &AText)
{
    if (FSerialUnit)
        FSerialUnit->Write(AText);
}

void TSerial::WriteLn(const std::string &AText)
{
    if (FSerialUnit)
        FSerialUnit->WriteLn(AText);
}

void TSerial::Answer(const std::string &AText)
{
    FStopEscalation.Cancel();
    if (FSerialUnit)
        FSerialUnit->Answer(AText);
}

void TSerial::RunCode(const std::string &AText, bool ANeedStop)
{
    FStopEscalation.Cancel();
    if (FSerialUnit)
        do_WatchRun(FSerialUnit->RunCode(AText, ANeedStop));
}

void TSerial::SaveToFile(const std::string &AFilename, const std::string &AText, bool ANeedStop)
{
    FStopEscalation.Cancel();
    if (FSerialUnit)
        FSerialUnit->SaveToFile(AFilename, AText, ANeedStop);
}

void TSerial::Transfer(const std::shared_ptr<TTransfer> &ATransfer, bool ANeedStop)
{
    FStopEscalation.Cancel();
    if (FSerialUnit) {
        FSerialUnit->Transfer(ATransfer, ANeedStop);
        do_WatchRun(ATransfer);
    } else {
        ATransfer->Fail("no board is connected");
    }
}

void TSerial::UploadFile(const std::string &AFilename, bool ANeedStop)
{
    FStopEscalation.Cancel();
    if (FSerialUnit)
        FSerialUnit->UploadFile(AFilename, ANeedStop);
}

void TSerial::UploadFile(const std::string &AFilename, const std::string &AAs, bool ANeedStop)
{
    FStopEscalation.Cancel();
    if (FSerialUnit)
        FSerialUnit->UploadFile(AFilename, AAs, ANeedStop);
}
