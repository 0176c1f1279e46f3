#include "app/MainWindow/MainBoardCommands.h"

#include <QByteArray>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <algorithm>
#include <iterator>
#include <utility>

#include "app/MainWindow/MainBoxes.h"
#include "app/MainWindow/fmMainOfVemtoCode.h"
#include "board/BoardCode.h"
#include "board/Serial.h"
#include "board/Transfer.h"
#include "board/UpdateControl.h"
#include "board/VemtoBoard.h"
#include "core/Core.h"
#include "core/Globals.h"
#include "core/MultiLanguage.h"
#include "core/PromptLine.h"
#include "support/DebugTools.h"
#include "support/ZunaLibBase.h"
#include "terminal/frTerminal.h"
#include "virtualboard/VirtualBoard.h"
#include "web/WebPage.h"
#include "web/frWeb.h"

namespace {

constexpr int FormatBoxHalfWidth = 150;
constexpr int FormatBoxHalfHeight = 70;

const char *const CommandWords[] = {"/list", "/view", "/run", "/del"};

std::string ControlEscapes(std::string AText)
{
    AText = ReplaceAll(std::move(AText), "\\b", "\b");
    return ReplaceAll(std::move(AText), "\\t", "\t");
}

} // namespace

TMainBoardCommands::TMainBoardCommands(TfmMainOfVemtoCode &AWindow)
    : FWindow(AWindow),
      FLineByLine([](const std::shared_ptr<TTransfer> &ATransfer) { TSerial::Obj().Transfer(ATransfer, false); },
                  [this](int ADone, int ATotal) {
                      TJsonData Progress;
                      Progress.SetValues("Code", "LinesProgress");
                      Progress.SetIntegers("Done", ADone);
                      Progress.SetIntegers("Total", ATotal);
                      FWindow.TellPage(Progress);
                  }),
      FTickSource(&TMainBoardCommands::SystemTick)
{
    setObjectName("BoardCommands");
    FLineByLine.SetOnRefused([](const std::string &AText) { TSerial::Obj().Notice(AText); });
    FBoardState.SetLastPort(FWindow.UserState().LastPort());

    FtmPorts = new QTimer(this);
    FtmPorts->setObjectName("tmPorts");
    FtmPorts->setInterval(PortCheckMs);
    connect(FtmPorts, &QTimer::timeout, this, &TMainBoardCommands::CheckPorts);

    FtmReplug = new QTimer(this);
    FtmReplug->setObjectName("tmReplug");
    FtmReplug->setInterval(ReplugCheckMs);
    connect(FtmReplug, &QTimer::timeout, this, &TMainBoardCommands::CheckReplug);
    TCore::Obj().View().Add(this);
}

TMainBoardCommands::~TMainBoardCommands()
{
    TCore::Obj().View().Remove(this);
}

uint32_t TMainBoardCommands::SystemTick()
{
    const auto Since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(Since).count());
}

void TMainBoardCommands::SetTickSource(TTickSource ASource)
{
    FTickSource = ASource ? std::move(ASource) : TTickSource(&TMainBoardCommands::SystemTick);
}

void TMainBoardCommands::StartPortWatch()
{
    if (FtmPorts->isActive())
        return;
    CheckPorts();
    FtmPorts->start();
}

void TMainBoardCommands::StopForClose()
{
    FtmPorts->stop();
    FLineByLine.Cancel();
}

void TMainBoardCommands::BoardSpoke()
{
    FLineByLine.Follow();
}

// The board decides which content folder the pages come from; the page the student is on
// stays unless that folder changed.
void TMainBoardCommands::rp_Refresh(TJsonData &)
{
    if (FBoardState.IsConnected())
        FBoardState.SetBoard(GetBoardType(), GetBoardVersion());
    do_BoardStateChanged();
    FWindow.frWeb().ShowInContent(GetContentPath());
}

void TMainBoardCommands::rp_PortOpened(TJsonData &)
{
    FTickAfterBoot = FTickSource();
    TSerial::Obj().Write("\n\r");
    // Ctrl-B at the prompt makes the board print its banner again, which names the board and
    // its version when it did not just start.
    TSerial::Obj().Write("\x02");
    const std::string Port = TSerial::Obj().Port();
    FBoardState.SetConnected(Port);
    FWindow.UserState().SetLastPort(Port);
    FBoardState.SetLastPort(Port);
    do_BoardStateChanged();
    FConnectedPort = TVemtoBoard::Obj().Info(Port);
    FLostPort.reset();
    FtmReplug->stop();
    if (std::exchange(FReconnecting, false))
        TSerial::Obj().Notice(FillPlaces(GetLanguageString("BoardReconnected"), {Port}));
}

void TMainBoardCommands::rp_PortClosed(TJsonData &)
{
    if (!FBoardState.IsConnected())
        return;
    FLineByLine.Cancel();
    FBoardState.SetLost();
    do_BoardStateChanged();
    // The board is awaited back: plugged in again, it is connected again by itself.
    FLostPort = FConnectedPort;
    FNextReplugTry = {};
    FtmReplug->start();
}

void TMainBoardCommands::CheckReplug()
{
    // A try still waiting for the board's answer runs the event loop, and with it this timer.
    if (FReconnecting)
        return;
    if (!FLostPort || TSerial::Obj().Connected()) {
        FtmReplug->stop();
        return;
    }
    if (std::chrono::steady_clock::now() < FNextReplugTry)
        return;
    const std::string Port = TVemtoBoard::Obj().SamePort(*FLostPort);
    if (Port.empty())
        return;
    DebugOutput("TfmMainOfVemtoCode.CheckReplug - the board is back on " + Port);
    FReconnecting = true;
    TSerial::Obj().Connect(Port, false);
    if (!TSerial::Obj().Connected()) {
        FReconnecting = false;
        FNextReplugTry = std::chrono::steady_clock::now() + std::chrono::milliseconds(ReplugRetryMs);
    }
}

// A connect typed in the terminal failed; the terminal has said why.
void TMainBoardCommands::rp_ConnectFailed(TJsonData &AJsonData)
{
    FBoardState.SetFailed(AJsonData.Values("Port"), AJsonData.Values("Reason"));
    do_BoardStateChanged();
}

void TMainBoardCommands::CheckPorts()
{
    // The link closes a port whose device failed, and a terminal command may close it too; a
    // board whose device file went without a failure yet is let go here, said as the link says it.
    if (FBoardState.IsConnected()) {
        TJsonData Closed;
        if (!TSerial::Obj().Connected()) {
            rp_PortClosed(Closed);
        } else if (!TVemtoBoard::Obj().IsPresent(FBoardState.Port())) {
            TSerial::Obj().Close();
            rp_PortClosed(Closed);
            TCore::Obj().View().sp_PortClosed();
        }
    }
    std::vector<TBoardState::TPort> Ports = TVemtoBoard::Obj().Ports();
    // The port used last is offered too when no list shows it, as a simulated board's.
    const std::string &Last = FWindow.UserState().LastPort();
    if (!Last.empty()
        && std::none_of(Ports.begin(), Ports.end(), [&](const TBoardState::TPort &APort) { return APort.Name == Last; })
        && TVemtoBoard::Obj().IsPresent(Last))
        Ports.push_back({Last, "", ""});
    if (FBoardState.SetPorts(std::move(Ports)))
        do_BoardStateChanged();
}

void TMainBoardCommands::do_BoardStateChanged()
{
    FWindow.ShowTitle();
    FWindow.TellPage(FBoardState.Message());
    emit BoardStateChanged(FBoardState);
}

bool TMainBoardCommands::do_NeedBoard(const char *AAction)
{
    if (TSerial::Obj().Connected())
        return true;
    TJsonData NoBoard;
    NoBoard.SetValues("Code", "NoBoard");
    NoBoard.SetValues("Action", AAction);
    FWindow.TellPage(NoBoard);
    return false;
}

void TMainBoardCommands::rp_GetBoardState(TJsonData &)
{
    CheckPorts();
    FWindow.TellPage(FBoardState.Message());
}

void TMainBoardCommands::rp_VemtoBoardStarted(TJsonData &)
{
    do_BoardStarted();
}

void TMainBoardCommands::do_BoardStarted()
{
    if (FTickAfterBoot == 0)
        return;
    const uint32_t Now = FTickSource();
    const uint32_t Since = FTickAfterBoot;
    FTickAfterBoot = 0;
    if (Now < Since || Now - Since > BootWindowMs)
        return;
    TSerial::Obj().Interrupt();
    TSerial::Obj().WriteLn("turnoff_pins()");
}

// A named port is connected to; without one (Find my board) every port is tried, those
// behind a board's USB bridge first, and the first where a board answers is kept. A failure
// is told by the link (the terminal and the pages hear it).
void TMainBoardCommands::rp_VemtoCodeConnect(TJsonData &AJsonData)
{
    const std::string Port = Trim(AJsonData.Values("Port"));
    if (!Port.empty()) {
        TSerial::Obj().Connect(Port);
        return;
    }
    CheckPorts();
    std::vector<std::string> Tried;
    for (const TBoardState::TPort &Candidate : FBoardState.Ports()) {
        // Finding a board means a real one; the virtual board is there only when chosen.
        if (TVirtualBoard::IsVirtualPort(Candidate.Name))
            continue;
        TSerial::Obj().Connect(Candidate.Name, false);
        if (TSerial::Obj().Connected())
            return;
        Tried.push_back(Candidate.Name);
    }
    // The help page explains how to connect a board, wherever none was found.
    FWindow.frWeb().GoURL("connect_" + GetLanguage("English") + ".html");
    if (Tried.empty())
        return;
    std::string Names;
    for (const std::string &Name : Tried)
        Names += (Names.empty() ? "" : ", ") + Name;
    TSerial::ReportConnectFailed(Tried.front(), FillPlaces(GetLanguageString("NoBoardAnswers"), {Names}));
}

void TMainBoardCommands::rp_VemtoCodeReboot(TJsonData &)
{
    if (!do_NeedBoard("VemtoCodeReboot"))
        return;
    FTickAfterBoot = FTickSource();
    FWindow.frTerminal().Clear();
    TSerial::Obj().WriteLn(TBoardCode::ResetLine);
}

void TMainBoardCommands::rp_VemtoCodeFormat(TJsonData &)
{
    if (!do_NeedBoard("VemtoCodeFormat"))
        return;
    const QRect Frame = FWindow.geometry();
    const TMainBoxes::TBox Box{true, GetLanguageString("FormatWarning"), true,
                               QPoint(Frame.left() + Frame.width() / 2 - FormatBoxHalfWidth,
                                      Frame.top() + Frame.height() / 2 - FormatBoxHalfHeight)};
    if (!TMainBoxes::Show(Box))
        return;
    TSerial::Obj().WriteLn("import os; import flashbdev; os.VfsFat.mkfs(flashbdev.bdev)");
    TSerial::Obj().WriteLn(TBoardCode::ResetLine);
}

void TMainBoardCommands::rp_VemtoCodeUpdate(TJsonData &)
{
    if (!do_NeedBoard("VemtoCodeUpdate"))
        return;
    // The library comes from the folder of the board's version, known from its banner.
    const std::string Version = GetBoardVersion();
    if (Version.empty() || Version == "unknown") {
        TJsonData NoLibrary;
        NoLibrary.SetValues("Code", "NoLibrary");
        NoLibrary.SetValues("BoardType", GetBoardType());
        NoLibrary.SetValues("BoardVersion", Version);
        FWindow.TellPage(NoLibrary);
        return;
    }
    TUpdateControl::Obj().Update();
}

void TMainBoardCommands::rp_RunCode(TJsonData &AJsonData)
{
    if (!do_NeedBoard("RunCode"))
        return;
    const std::string Source = Trim(AJsonData.Values("Source"));
    if (Source.empty())
        return;
    FLineByLine.Cancel();
    TSerial::Obj().Interrupt();
    TSerial::Obj().RunCode(ControlEscapes(ReplaceAll(Source, "\\n", "\r\n")), true);
}

void TMainBoardCommands::rp_RunText(TJsonData &AJsonData)
{
    if (!do_NeedBoard("RunText"))
        return;
    FLineByLine.Cancel();
    TSerial::Obj().Interrupt();
    // The lines are typed at the prompt, which keeps ASCII only: none goes unless all can.
    std::vector<std::string> Lines;
    TPromptLine::TState State;
    for (const std::string &Line : SplitLines(AJsonData.Values("Text"))) {
        const std::string Typed = ReplaceAll(ControlEscapes(Line), "{mod}", "%");
        const TPromptLine::TResult Result = TPromptLine::Prepare(Typed, State);
        if (!Result.Ok()) {
            TSerial::Obj().Notice(TPromptLine::RefusedText(Result, Typed));
            return;
        }
        Lines.push_back(Result.Line);
    }
    for (const std::string &Line : Lines)
        TSerial::Obj().WriteLn(Line);
}

void TMainBoardCommands::rp_RunLines(TJsonData &AJsonData)
{
    if (!do_NeedBoard("RunLines"))
        return;
    // Pages send the program as the hexadecimal digits of its UTF-8 bytes, which the bridge
    // carries unchanged ("\\", "/" and "%" included).
    const QByteArray Text = QByteArray::fromHex(QByteArray::fromStdString(AJsonData.Values("Hex")));
    FLineByLine.Cancel();
    TSerial::Obj().Interrupt();
    // A program that may ask first gets the line that lets input() take any answer: its echo
    // and the prompt it is typed behind are the link's own, and the statements go behind it.
    const std::string Program = Text.toStdString();
    if (TBoardCode::AsksInput(Program))
        TSerial::Obj().WriteLn(TBoardCode::InputLine());
    FLineByLine.Start(Program);
}

void TMainBoardCommands::rp_UpdateProgress(TJsonData &AJsonData)
{
    FWindow.TellPage(AJsonData);
}

void TMainBoardCommands::rp_UpdateDone(TJsonData &AJsonData)
{
    FWindow.TellPage(AJsonData);
}

void TMainBoardCommands::rp_BoardError(TJsonData &AJsonData)
{
    // The statements after a failed one would only fail in turn. An interruption is the end
    // of what ran before a Stop or a new run, which has already decided what comes next.
    if (AJsonData.Values("Error") != "KeyboardInterrupt")
        FLineByLine.Cancel();
    FWindow.TellPage(AJsonData);
}

void TMainBoardCommands::rp_StopStep(TJsonData &AJsonData)
{
    FWindow.TellPage(AJsonData);
}

// Without a board the page is told so, instead of waiting for a program to stop.
void TMainBoardCommands::rp_Stop(TJsonData &)
{
    FLineByLine.Cancel();
    if (!do_NeedBoard("Stop"))
        return;
    TSerial::Obj().Stop();
    TSerial::Obj().WriteLn("import gc; gc.collect()");
}

void TMainBoardCommands::rp_Input(TJsonData &AJsonData)
{
    if (!do_NeedBoard("Input"))
        return;
    // Pages send command words this way too (Open from board sends "/view NAME"); anything
    // else is an answer for the running program, which goes as it is.
    const std::string Text = AJsonData.Values("Text");
    const bool CommandWord = std::any_of(std::begin(CommandWords), std::end(CommandWords),
                                         [&](const char *AWord) { return Text.starts_with(AWord); });
    if (CommandWord)
        TSerial::Obj().WriteLn(Text);
    else
        TSerial::Obj().Answer(Text);
}

void TMainBoardCommands::rp_Upload(TJsonData &AJsonData)
{
    if (do_NeedBoard("Upload"))
        TSerial::Obj().UploadFile(AJsonData.Values("Filename"), true);
}

void TMainBoardCommands::rp_UploadAs(TJsonData &AJsonData)
{
    if (do_NeedBoard("UploadAs"))
        TSerial::Obj().UploadFile(AJsonData.Values("Filename"), AJsonData.Values("As"), true);
}
