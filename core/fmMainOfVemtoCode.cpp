#include "core/fmMainOfVemtoCode.h"

#include <optional>

#include <QApplication>
#include <QByteArray>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QOperatingSystemVersion>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <algorithm>
#include <chrono>
#include <deque>
#include <mutex>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <sys/resource.h>
#endif

#include "blocks/fmVemtoBlock.h"
#include "board/BoardCode.h"
#include "board/PortFailure.h"
#include "board/Serial.h"
#include "board/SerialUnit.h"
#include "board/UpdateControl.h"
#include "board/VemtoBoard.h"
#include "board/frTerminal.h"
#include "core/Core.h"
#include "core/Disk.h"
#include "core/FormUtils.h"
#include "core/Globals.h"
#include "core/MultiLanguage.h"
#include "core/PromptLine.h"
#include "core/Sys.h"
#include "support/DebugTools.h"
#include "support/NamedShareMemory.h"
#include "support/ZunaLibBase.h"
#include "web/BridgeServer.h"
#include "web/Classova.h"
#include "web/HelperPrograms.h"
#include "web/UDPDestination.h"
#include "web/UDPSocket.h"
#include "web/WebPage.h"
#include "web/frWeb.h"

namespace {

constexpr int TerminalHeight = 140;
constexpr int FormatBoxHalfWidth = 150;
constexpr int FormatBoxHalfHeight = 70;
// Controls with this tag keep their own drawing.
constexpr int KeepDrawingTag = 99999;

std::mutex BoxLock;
TfmMainOfVemtoCode::TBoxHandler BoxHandler;
// Set once a main window of this process has been painted; touched on the GUI thread only.
bool MainWindowPainted = false;

bool ShowStandardBox(const TfmMainOfVemtoCode::TBox &ABox)
{
    QMessageBox Box(ABox.Confirmation ? QMessageBox::Question : QMessageBox::Information,
                    QApplication::applicationName(), QString::fromStdString(ABox.Text),
                    ABox.Confirmation ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok);
    if (ABox.HasPosition)
        Box.move(ABox.Position);
    return Box.exec() != QMessageBox::No;
}

bool do_ShowBox(const TfmMainOfVemtoCode::TBox &ABox)
{
    TfmMainOfVemtoCode::TBoxHandler Handler;
    {
        std::lock_guard<std::mutex> Guard(BoxLock);
        Handler = BoxHandler;
    }
    return Handler ? Handler(ABox) : ShowStandardBox(ABox);
}

// GUI thread only: whether a box is open, and the information waiting for it to close.
bool BoxOpen = false;
std::deque<std::string> WaitingInformation;

// A box runs its own event loop, in which the hub goes on delivering. A box opened from there
// would nest one more modal loop for every message, without bound when a board program repeats
// its message; so information waits for the open box to close, once per text, and a
// confirmation asked for meanwhile is not given.
bool ShowBox(const TfmMainOfVemtoCode::TBox &ABox)
{
    if (BoxOpen) {
        if (!ABox.Confirmation &&
            std::find(WaitingInformation.begin(), WaitingInformation.end(), ABox.Text) == WaitingInformation.end())
            WaitingInformation.push_back(ABox.Text);
        return false;
    }
    struct TOpenBox {
        TOpenBox() { BoxOpen = true; }
        ~TOpenBox()
        {
            BoxOpen = false;
            WaitingInformation.clear();
        }
    } Open;
    const bool Answer = do_ShowBox(ABox);
    while (!WaitingInformation.empty()) {
        const std::string Text = WaitingInformation.front();
        WaitingInformation.pop_front();
        do_ShowBox({false, Text, false, {}});
    }
    return Answer;
}

void ShowInformation(const std::string &AText)
{
    ShowBox({false, AText, false, {}});
}

// Asks for the real-time class; Windows grants an unprivileged process the high class instead,
// which is what the niceness asked for here stands for. Without the privilege the process
// keeps its priority.
void RaiseProcessPriority()
{
#ifdef Q_OS_WIN
    SetPriorityClass(GetCurrentProcess(), REALTIME_PRIORITY_CLASS);
#else
    if (setpriority(PRIO_PROCESS, 0, -10) != 0)
        DebugOutput("TfmMainOfVemtoCode.Create - the process priority stays as it is");
#endif
}

std::string ReplaceAll(std::string AText, const std::string &AFrom, const std::string &ATo)
{
    for (std::size_t At = AText.find(AFrom); At != std::string::npos;
         At = AText.find(AFrom, At + ATo.size()))
        AText.replace(At, AFrom.size(), ATo);
    return AText;
}

std::string ControlEscapes(std::string AText)
{
    AText = ReplaceAll(std::move(AText), "\\b", "\b");
    return ReplaceAll(std::move(AText), "\\t", "\t");
}

void SaveWhenNotBlank(const std::string &AFileName, const std::string &AText)
{
    if (!Trim(AText).empty())
        SaveTextToFile(AFileName, AText);
}

} // namespace

TfmMainOfVemtoCode::TfmMainOfVemtoCode(QWidget *AParent, TCore *ACore)
    : TMultiLanguageForm(AParent, Qt::Window | Qt::FramelessWindowHint),
      FCore(ACore ? *ACore : TCore::Obj()),
      FLineByLine([](const std::string &ALine) { TSerial::Obj().WriteLn(ALine); },
                  [this](int ADone, int ATotal) {
                      TJsonData Progress;
                      Progress.SetValues("Code", "LinesProgress");
                      Progress.SetIntegers("Done", ADone);
                      Progress.SetIntegers("Total", ATotal);
                      do_TellPage(Progress);
                  }),
      FTickSource(&TfmMainOfVemtoCode::SystemTick), FSkin(*this, QPoint(34, 9))
{
    setObjectName("fmMainOfVemtoCode");
    FLineByLine.SetOnRefused([](const std::string &AText) { TSerial::Obj().Notice(AText); });
    do_CreateLayout();
    FTickAfterBoot = 0;
    RaiseProcessPriority();
    SetThreadsPriority(2);
    LoadSettings();
    // A country chosen at an earlier start stands unless the settings name one themselves.
    if (SameText(GetCountry(), "Select") && !FUserState.Country().empty())
        SetCountry(FUserState.Country(), FUserState.Language());
    LoadLanguageStrings();
    FBoardState.SetLastPort(FUserState.LastPort());
    do_ShowTitle();
    FUDPSocket = std::make_unique<TUDPSocket>();
    FBridgeServer = new TBridgeServer(&TfmMainOfVemtoCode::ReceiveBridgePayload, this);
    if (!FBridgeServer->Listen())
        DebugOutput("TfmMainOfVemtoCode.Create - another main window holds the bridge");
    qApp->installEventFilter(this);
}

TfmMainOfVemtoCode::~TfmMainOfVemtoCode()
{
    qApp->removeEventFilter(this);
    TCore::Obj().View().Remove(this);
    FUDPSocket.reset();
}

void TfmMainOfVemtoCode::do_CreateLayout()
{
    setPalette(QPalette(QColor(0xDD, 0xDD, 0xDD)));
    setAutoFillBackground(true);
    resize(DesignWidth, 788);

    auto *ClientLayout = new QVBoxLayout(&FSkin.plClient());
    ClientLayout->setContentsMargins(0, 0, 0, 0);
    FSplitter1 = new QSplitter(Qt::Vertical, &FSkin.plClient());
    FSplitter1->setObjectName("Splitter1");
    FSplitter1->setHandleWidth(3);
    FSplitter1->setChildrenCollapsible(false);
    ClientLayout->addWidget(FSplitter1);
    FfrWeb = new TfrWeb(FSplitter1);
    FfrWeb->setObjectName("frWeb");
    FfrTerminal = new TfrTerminal(FSplitter1);
    FfrTerminal->setObjectName("frTerminal");
    QFont TerminalFont(TSkinPainter::CaptionFont(13));
    TerminalFont.setFamilies({"NanumGothicCoding", "Monospace"});
    FfrTerminal->setFont(TerminalFont);
    FSplitter1->addWidget(FfrWeb);
    FSplitter1->addWidget(FfrTerminal);
    FSplitter1->setStretchFactor(0, 1);
    FSplitter1->setStretchFactor(1, 0);

    FtmClose = new QTimer(this);
    FtmClose->setObjectName("tmClose");
    FtmClose->setSingleShot(true);
    FtmClose->setInterval(CloseDelayMs);
    connect(FtmClose, &QTimer::timeout, this, &TfmMainOfVemtoCode::tmCloseTimer);

    FtmPorts = new QTimer(this);
    FtmPorts->setObjectName("tmPorts");
    FtmPorts->setInterval(PortCheckMs);
    connect(FtmPorts, &QTimer::timeout, this, &TfmMainOfVemtoCode::CheckPorts);

    FtmReplug = new QTimer(this);
    FtmReplug->setObjectName("tmReplug");
    FtmReplug->setInterval(ReplugCheckMs);
    connect(FtmReplug, &QTimer::timeout, this, &TfmMainOfVemtoCode::CheckReplug);
    connect(FfrTerminal, &TfrTerminal::OutputAppended, this, &TfmMainOfVemtoCode::on_frTerminal_OutputAppended);

    FSplitter1->setSizes({height(), TerminalHeight});
}

void TfmMainOfVemtoCode::resizeEvent(QResizeEvent *AEvent)
{
    TMultiLanguageForm::resizeEvent(AEvent);
    FSkin.Arrange();
}

TfmMainOfVemtoCode::TBoxHandler TfmMainOfVemtoCode::SetBoxHandler(TBoxHandler AHandler)
{
    std::lock_guard<std::mutex> Guard(BoxLock);
    std::swap(BoxHandler, AHandler);
    return AHandler;
}

uint32_t TfmMainOfVemtoCode::SystemTick()
{
    const auto Since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Since).count());
}

void TfmMainOfVemtoCode::SetTickSource(TTickSource ASource)
{
    FTickSource = ASource ? std::move(ASource) : TTickSource(&TfmMainOfVemtoCode::SystemTick);
}

void TfmMainOfVemtoCode::ReceiveBridgePayload(const std::string &APayload)
{
    TCore::Obj().View().AsyncBroadcast(APayload.substr(0, APayload.find('\0')));
}

void TfmMainOfVemtoCode::ApplicationEventsException(const std::exception &AError)
{
    DebugOutput(AError.what());
}

bool TfmMainOfVemtoCode::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // Keys go to the focused control first; the window previews them there once, not again
    // on their way up to the parents.
    if (AEvent->type() == QEvent::KeyPress && AWatched->isWidgetType()) {
        auto *Widget = static_cast<QWidget *>(AWatched);
        QWidget *Focus = QApplication::focusWidget();
        if (Widget->window() == this && (Widget == Focus || (!Focus && Widget == this)))
            FormKeyDown(static_cast<const QKeyEvent &>(*AEvent));
    }
    // The first paint of any part of the window is when a start has something on screen
    // (opaque children cover the window itself); start-up measurements wait for this line.
    if (AEvent->type() == QEvent::Paint && !MainWindowPainted && AWatched->isWidgetType()
        && static_cast<QWidget *>(AWatched)->window() == this) {
        MainWindowPainted = true;
        DebugOutput("TfmMainOfVemtoCode.FormPaint - first");
    }
    return TMultiLanguageForm::eventFilter(AWatched, AEvent);
}

void TfmMainOfVemtoCode::showEvent(QShowEvent *AEvent)
{
    TMultiLanguageForm::showEvent(AEvent);
    if (!AEvent->spontaneous())
        FormShow();
}

void TfmMainOfVemtoCode::closeEvent(QCloseEvent *AEvent)
{
    AEvent->ignore();
    FormClose();
}

void TfmMainOfVemtoCode::FormShow()
{
    LoadFormPosition(GetSettingsFolder(), *this, DesignWidth, DesignHeight);
    resize(std::max(width(), DesignWidth), std::max(height(), DesignHeight));
    for (QWidget *Child : findChildren<QWidget *>()) {
        if (qobject_cast<QLabel *>(Child) || Child->property("Tag").toInt() == KeepDrawingTag)
            continue;
        Child->setAutoFillBackground(true);
    }
    do_ShowTerminalHeight();
    do_StartPages();
    TCore::Obj().View().sp_ViewIsReady();
}

// The terminal keeps the height the student gave it, within what leaves room for the page.
void TfmMainOfVemtoCode::do_ShowTerminalHeight()
{
    const int Kept = FUserState.TerminalHeight();
    const int Total = FSplitter1->height() > 0 ? FSplitter1->height() : FSkin.ClientRect().height();
    const int Height = std::clamp(Kept > 0 ? Kept : TerminalHeight, MinTerminalHeight,
                                  std::max(MinTerminalHeight, Total / 2));
    FSplitter1->setSizes({std::max(0, Total - Height - FSplitter1->handleWidth()), Height});
}

void TfmMainOfVemtoCode::FormClose()
{
    if (FClosing)
        return;
    FClosing = true;
    if (width() > DesignWidth - 1 && height() > DesignHeight - 1)
        SaveFormPosition(GetSettingsFolder(), *this);
    FUserState.SetTerminalHeight(FfrTerminal->height());
    FtmPorts->stop();
    FLineByLine.Cancel();
    hide();
    // A program left running on the board goes on after the window has gone, so it is stopped
    // first; the link is cut once the stop has left (what was queued after it does not count).
    if (!TSerial::Obj().Connected()) {
        do_Finalize();
        return;
    }
    TSerial::Obj().Stop();
    auto *Wait = new QTimer(this);
    Wait->setInterval(20);
    const uint32_t Since = SystemTick();
    connect(Wait, &QTimer::timeout, this, [this, Wait, Since] {
        TSerialUnit *Unit = TSerial::Obj().Unit();
        const std::vector<std::string> Waiting = Unit ? Unit->SendBuffer() : std::vector<std::string>();
        if (!Waiting.empty() && Waiting.front() == "\x03" && SystemTick() - Since < CloseStopWaitMs)
            return;
        Wait->deleteLater();
        do_Finalize();
    });
    Wait->start();
}

void TfmMainOfVemtoCode::do_Finalize()
{
    FCore.Finalize();
    FtmClose->start();
}

void TfmMainOfVemtoCode::FormKeyDown(const QKeyEvent &AEvent)
{
    const Qt::KeyboardModifiers Held = AEvent.modifiers()
        & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (AEvent.key() == Qt::Key_L && Held == Qt::ControlModifier)
        TSerial::Obj().WriteLn("/list");
}

void TfmMainOfVemtoCode::tmCloseTimer()
{
    // Ends the loop without asking the windows again: the main window refuses every close.
    QCoreApplication::exit(0);
}

void TfmMainOfVemtoCode::rp_ViewIsReady(TJsonData &AJsonData)
{
    TMultiLanguageForm::rp_ViewIsReady(AJsonData);
    do_StartPages();
}

// The home page loads as soon as the window shows; the ports are first looked for once it has
// loaded, so that the search does not hold it up. Every page learns the board's state once it
// has loaded.
void TfmMainOfVemtoCode::do_StartPages()
{
    if (FPageWatched)
        return;
    FfrWeb->StartAtHome();
    FPageWatched = true;
    connect(FfrWeb->Page(), &QWebEnginePage::loadFinished, this, [this](bool) {
        if (!FtmPorts->isActive()) {
            CheckPorts();
            FtmPorts->start();
        }
        do_TellPage(FBoardState.Message());
    });
}

void TfmMainOfVemtoCode::rp_Refresh(TJsonData &)
{
    if (FBoardState.IsConnected())
        FBoardState.SetBoard(GetBoardType(), GetBoardVersion());
    do_BoardStateChanged();
    // A board introducing itself right after the student connected it leaves the lesson page
    // where the student is (the page has its state already); otherwise the page is loaded
    // again, as the board decides which content folder it comes from.
    const bool Introducing = FBoardState.IsConnected() && FTickSource() - FTickOpened <= BootWindowMs;
    if (!(Introducing && do_ShowsContentPage()))
        FfrWeb->RefreshContent();
}

bool TfmMainOfVemtoCode::do_ShowsContentPage() const
{
    const QUrl Shown = FfrWeb->Page() ? FfrWeb->Page()->url() : QUrl();
    const QString Address = Shown.isLocalFile() ? Shown.toLocalFile() : Shown.toString();
    return !Address.isEmpty() && Address.startsWith(QString::fromStdString(GetContentPath()));
}

void TfmMainOfVemtoCode::rp_SetCountry(TJsonData &AJsonData)
{
    SetCountry(AJsonData.Values("Country"), AJsonData.Values("Language"));
    FUserState.SetCountry(AJsonData.Values("Country"), AJsonData.Values("Language"));
    LoadLanguageStrings();
    TMultiLanguageForm::rp_SetCountry(AJsonData);
    // A page that switches the language names its own counterpart; a student who goes on
    // without an account is not asked to sign in again.
    if (!AJsonData.Values("URL").empty())
        FfrWeb->GoURL(AJsonData.Values("URL"));
    else if (FUserState.Account() == TUserState::WithoutAccount)
        FfrWeb->GoHome();
    else
        FfrWeb->GoLogin();
    do_ShowTitle();
}

void TfmMainOfVemtoCode::rp_SetAccount(TJsonData &AJsonData)
{
    FUserState.SetAccount(AJsonData.Values("Account"));
}

void TfmMainOfVemtoCode::rp_PortOpened(TJsonData &)
{
    FTickAfterBoot = FTickSource();
    FTickOpened = FTickAfterBoot;
    TSerial::Obj().Write("\n\r");
    // Ctrl-B at the prompt makes the board print its banner again, which names the board and
    // its version when it did not just start.
    TSerial::Obj().Write("\x02");
    const std::string Port = TSerial::Obj().Port();
    FBoardState.SetConnected(Port);
    FUserState.SetLastPort(Port);
    FBoardState.SetLastPort(Port);
    do_BoardStateChanged();
    FConnectedPort = TVemtoBoard::Obj().Info(Port);
    FLostPort.reset();
    FtmReplug->stop();
    if (std::exchange(FReconnecting, false))
        TSerial::Obj().Notice(FillPlaces(GetLanguageString("BoardReconnected", "%s 포트에 보드가 다시 꽂혀 다시 연결했습니다."), {Port}));
}

void TfmMainOfVemtoCode::rp_PortClosed(TJsonData &)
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

void TfmMainOfVemtoCode::CheckReplug()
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
void TfmMainOfVemtoCode::rp_ConnectFailed(TJsonData &AJsonData)
{
    FBoardState.SetFailed(AJsonData.Values("Port"), AJsonData.Values("Reason"));
    do_BoardStateChanged();
}

void TfmMainOfVemtoCode::CheckPorts()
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
    const std::string &Last = FUserState.LastPort();
    if (!Last.empty()
        && std::none_of(Ports.begin(), Ports.end(), [&](const TBoardState::TPort &APort) { return APort.Name == Last; })
        && TVemtoBoard::Obj().IsPresent(Last))
        Ports.push_back({Last, "", ""});
    if (FBoardState.SetPorts(std::move(Ports)))
        do_BoardStateChanged();
}

void TfmMainOfVemtoCode::do_BoardStateChanged()
{
    do_ShowTitle();
    do_TellPage(FBoardState.Message());
}

// One title on the skin and as the desktop shows it (taskbar, window switcher): the product in
// the interface language and the board connected.
void TfmMainOfVemtoCode::do_ShowTitle()
{
    const QString Title =
        QString::fromStdString(FBoardState.Title(GetLanguageString(GetProductName() + "Caption", GetProductName())));
    FSkin.lbTitle().setText(Title);
    FSkin.lbTitle().adjustSize();
    setWindowTitle(Title);
}

void TfmMainOfVemtoCode::do_TellPage(const TJsonData &AMessage)
{
    FfrWeb->RunJS("window.dispatchEvent(new CustomEvent('vemto', {detail: " + AMessage.Text() + "}));");
}

bool TfmMainOfVemtoCode::do_NeedBoard(const char *AAction)
{
    if (TSerial::Obj().Connected())
        return true;
    TJsonData NoBoard;
    NoBoard.SetValues("Code", "NoBoard");
    NoBoard.SetValues("Action", AAction);
    do_TellPage(NoBoard);
    return false;
}

void TfmMainOfVemtoCode::rp_GetBoardState(TJsonData &)
{
    CheckPorts();
    do_TellPage(FBoardState.Message());
}

void TfmMainOfVemtoCode::on_frTerminal_OutputAppended(const std::string &AText)
{
    FLineByLine.Output(AText);
}

void TfmMainOfVemtoCode::rp_VemtoBoardStarted(TJsonData &)
{
    do_BoardStarted();
}

void TfmMainOfVemtoCode::do_BoardStarted()
{
    if (FTickAfterBoot == 0)
        return;
    const uint32_t Now = FTickSource();
    const uint32_t Since = FTickAfterBoot;
    FTickAfterBoot = 0;
    if (Now < Since || Now - Since > BootWindowMs)
        return;
    TSerial::Obj().Stop();
    TSerial::Obj().WriteLn("turnoff_pins()");
}

// A named port is connected to; without one (Find my board) every port is tried, those
// behind a board's USB bridge first, and the first where a board answers is kept. A failure
// is told by the link (the terminal and the pages hear it).
void TfmMainOfVemtoCode::rp_VemtoCodeConnect(TJsonData &AJsonData)
{
    const std::string Port = Trim(AJsonData.Values("Port"));
    if (!Port.empty()) {
        TSerial::Obj().Connect(Port);
        return;
    }
    CheckPorts();
    std::vector<std::string> Tried;
    for (const TBoardState::TPort &Candidate : FBoardState.Ports()) {
        TSerial::Obj().Connect(Candidate.Name, false);
        if (TSerial::Obj().Connected())
            return;
        Tried.push_back(Candidate.Name);
    }
    // The help page explains how to connect a board, wherever none was found.
    FfrWeb->GoURL("connect_" + GetLanguage("English") + ".html");
    if (Tried.empty())
        return;
    std::string Names;
    for (const std::string &Name : Tried)
        Names += (Names.empty() ? "" : ", ") + Name;
    TSerial::ReportConnectFailed(Tried.front(), FillPlaces(GetLanguageString("NoBoardAnswers",
        "어느 포트에서도 보드가 대답하지 않습니다 (%s). 보드의 케이블을 확인하고 다시 해 보세요."), {Names}));
}

void TfmMainOfVemtoCode::rp_VemtoCodeReboot(TJsonData &)
{
    if (!do_NeedBoard("VemtoCodeReboot"))
        return;
    FTickAfterBoot = FTickSource();
    FfrTerminal->Clear();
    TSerial::Obj().WriteLn("import machine; machine.reset()");
}

void TfmMainOfVemtoCode::rp_VemtoCodeFormat(TJsonData &)
{
    if (!do_NeedBoard("VemtoCodeFormat"))
        return;
    const QRect Frame = geometry();
    TBox Box{true, GetLanguageString("FormatWarning"), true,
             QPoint(Frame.left() + Frame.width() / 2 - FormatBoxHalfWidth,
                    Frame.top() + Frame.height() / 2 - FormatBoxHalfHeight)};
    if (!ShowBox(Box))
        return;
    TSerial::Obj().WriteLn("import os; import flashbdev; os.VfsFat.mkfs(flashbdev.bdev)");
    TSerial::Obj().WriteLn("import machine; machine.reset()");
}

void TfmMainOfVemtoCode::rp_VemtoCodeUpdate(TJsonData &)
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
        do_TellPage(NoLibrary);
        return;
    }
    TUpdateControl::Obj().Update();
}

void TfmMainOfVemtoCode::rp_RunCode(TJsonData &AJsonData)
{
    if (!do_NeedBoard("RunCode"))
        return;
    const std::string Source = Trim(AJsonData.Values("Source"));
    if (Source.empty())
        return;
    FLineByLine.Cancel();
    TSerial::Obj().Stop();
    TSerial::Obj().RunCode(ControlEscapes(ReplaceAll(Source, "\\n", "\r\n")), true);
}

void TfmMainOfVemtoCode::rp_RunText(TJsonData &AJsonData)
{
    if (!do_NeedBoard("RunText"))
        return;
    FLineByLine.Cancel();
    TSerial::Obj().Stop();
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

void TfmMainOfVemtoCode::rp_RunLines(TJsonData &AJsonData)
{
    if (!do_NeedBoard("RunLines"))
        return;
    // Pages send the program as the hexadecimal digits of its UTF-8 bytes, which the bridge
    // carries unchanged ("\\", "/" and "%" included).
    const QByteArray Text = QByteArray::fromHex(QByteArray::fromStdString(AJsonData.Values("Hex")));
    FLineByLine.Cancel();
    TSerial::Obj().Stop();
    // The stop brings the prompt back once before the first statement is typed. A program that
    // may ask first gets the line that lets input() take any answer: its echo and the prompt
    // it is typed behind are the link's own, and statements typed behind it wait their turn.
    const std::string Program = Text.toStdString();
    if (TBoardCode::AsksInput(Program))
        TSerial::Obj().WriteLn(TBoardCode::InputLine());
    FLineByLine.Start(Program, 1);
}

void TfmMainOfVemtoCode::rp_UpdateProgress(TJsonData &AJsonData)
{
    do_TellPage(AJsonData);
}

void TfmMainOfVemtoCode::rp_UpdateDone(TJsonData &AJsonData)
{
    do_TellPage(AJsonData);
}

void TfmMainOfVemtoCode::rp_BoardError(TJsonData &AJsonData)
{
    // The statements after a failed one would only fail in turn. An interruption is the end
    // of what ran before a Stop or a new run, which has already decided what comes next.
    if (AJsonData.Values("Error") != "KeyboardInterrupt")
        FLineByLine.Cancel();
    do_TellPage(AJsonData);
}

void TfmMainOfVemtoCode::rp_Stop(TJsonData &)
{
    FLineByLine.Cancel();
    TSerial::Obj().Stop();
    TSerial::Obj().WriteLn("import gc; gc.collect()");
}

namespace {

const char *const CommandWords[] = {"/list", "/view", "/run", "/del"};

} // namespace

void TfmMainOfVemtoCode::rp_Input(TJsonData &AJsonData)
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

void TfmMainOfVemtoCode::rp_Upload(TJsonData &AJsonData)
{
    if (do_NeedBoard("Upload"))
        TSerial::Obj().UploadFile(AJsonData.Values("Filename"), true);
}

void TfmMainOfVemtoCode::rp_UploadAs(TJsonData &AJsonData)
{
    if (do_NeedBoard("UploadAs"))
        TSerial::Obj().UploadFile(AJsonData.Values("Filename"), AJsonData.Values("As"), true);
}

void TfmMainOfVemtoCode::rp_UDP(TJsonData &AJsonData)
{
    const std::optional<std::string> Destination = AllowedUDPDestination(AJsonData.Values("IP"));
    if (!Destination) {
        DebugOutput("rp_UDP - refused, not an address the settings allow: " + AJsonData.Values("IP"));
        return;
    }
    if (!FUDPSocket->Active())
        FUDPSocket->Start(true);
    FUDPSocket->SendTo(*Destination, AJsonData.Integers("Port"), AJsonData.Values("Text"));
}

void TfmMainOfVemtoCode::rp_Help(TJsonData &AJsonData)
{
    const std::string Id = RandomText(64);
    const std::string Base = GetTempFolder() + Id;
    SaveWhenNotBlank(Base + ".question", ReplaceAll(AJsonData.Values("question"), "{div}", "/"));
    if (auto *Memo = FfrTerminal->findChild<QPlainTextEdit *>())
        SaveWhenNotBlank(Base + ".terminal", Memo->toPlainText().toStdString());
    SaveWhenNotBlank(Base + ".editor", TNamedShareMemory::Read("editor.text"));
    StartCallStudent(Id, AJsonData.Values("screen_shot"));
}

void TfmMainOfVemtoCode::rp_Download(TJsonData &AJsonData)
{
    StartDownloader(AJsonData.Values("url"));
}

void TfmMainOfVemtoCode::rp_InstallDriver(TJsonData &)
{
#ifdef Q_OS_WIN
    const std::string System =
        QOperatingSystemVersion::current().majorVersion() < 10 ? "win7" : "win10";
    const std::string Installer =
        IsWindows64() ? "CP210xVCPInstaller_x64.exe" : "CP210xVCPInstaller_x86.exe";
    ShellOpen(GetExecPath() + "driver\\" + System + "\\" + Installer);
#else
    // The bridges' drivers (cp210x, ch341) come with the system's kernel.
    ShowInformation(GetLanguageString(
        "DriverBuiltIn", "The board's USB serial driver is built into this system; "
                         "there is nothing to install."));
#endif
    TCore::Obj().Option().SetIsDriverInstalled(true);
}

void TfmMainOfVemtoCode::rp_OpenDriverFolder(TJsonData &)
{
    ShellOpen(GetExecPath() + "driver");
}

void TfmMainOfVemtoCode::rp_GoHome(TJsonData &)
{
    FfrWeb->GoHome();
}

void TfmMainOfVemtoCode::rp_GoBack(TJsonData &)
{
    FfrWeb->ContextMenuCommand(TfrWeb::BackCommand);
}

void TfmMainOfVemtoCode::rp_GoLevel(TJsonData &AJsonData)
{
    FfrWeb->GoLevel(AJsonData.Values("Level"));
}

void TfmMainOfVemtoCode::rp_LoadURL(TJsonData &AJsonData)
{
    FfrWeb->GoURL(AJsonData.Values("URL"));
}

void TfmMainOfVemtoCode::rp_Logout(TJsonData &)
{
    TClassova::Obj().Logout();
    ShowInformation(GetLanguageString("Logout", "시스템에서 로그아웃되었습니다."));
    FfrWeb->GoLogin();
}

void TfmMainOfVemtoCode::rp_SystemMessage(TJsonData &AJsonData)
{
    ShowInformation(AJsonData.Values("Msg"));
}

void TfmMainOfVemtoCode::rp_SystemMainJS(TJsonData &AJsonData)
{
    FfrWeb->RunJS(AJsonData.Values("Value"));
}

// The lesson page's own calls; the calls for every page reach it through its browser frame.
void TfmMainOfVemtoCode::rp_BoardCall(TJsonData &AJsonData)
{
    if (AJsonData.Values("Pages") == "Lesson")
        FfrWeb->RunBoardCall(AJsonData);
}

void TfmMainOfVemtoCode::rp_VemtoBlock(TJsonData &)
{
    ShowVemtoBlock();
}
