#include "app/MainWindow/fmMainOfVemtoCode.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <algorithm>
#include <vector>

#include "app/Classroom/ClassBanner.h"
#include "app/Classroom/Classroom.h"
#include "app/MainWindow/BridgeServer.h"
#include "app/MainWindow/MainBoardCommands.h"
#include "app/MainWindow/MainBoxes.h"
#include "app/MainWindow/MainFlash.h"
#include "app/MainWindow/MainPageCommands.h"
#include "board/Serial.h"
#include "board/SerialUnit.h"
#include "core/Core.h"
#include "core/Disk.h"
#include "core/Globals.h"
#include "core/MultiLanguage.h"
#include "core/Sys.h"
#include "platform/SystemProcess.h"
#include "skin/FormUtils.h"
#include "support/DebugTools.h"
#include "support/ZunaLibBase.h"
#include "terminal/frTerminal.h"
#include "web/PageWatchdog.h"
#include "web/WebPage.h"
#include "web/frWeb.h"

namespace {

constexpr int TerminalHeight = 140;
// Controls with this tag keep their own drawing.
constexpr int KeepDrawingTag = 99999;

// Set once a main window of this process has been painted; touched on the GUI thread only.
bool MainWindowPainted = false;

// Asks for a raised priority (on Windows the real-time class, which an unprivileged process is
// granted as the high class). Without the privilege the process keeps its priority.
void RaiseProcessPriority()
{
    if (!SetProcessNiceness(-10))
        DebugOutput("TfmMainOfVemtoCode.Create - the process priority stays as it is");
}

} // namespace

TfmMainOfVemtoCode::TfmMainOfVemtoCode(QWidget *AParent, TCore *ACore)
    : TMultiLanguageForm(AParent, Qt::Window | Qt::FramelessWindowHint), FCore(ACore ? *ACore : TCore::Obj()),
      FSkin(*this, QPoint(34, 9)), FPageCommands(std::make_unique<TMainPageCommands>(*this)),
      FBoardCommands(std::make_unique<TMainBoardCommands>(*this))
{
    setObjectName("fmMainOfVemtoCode");
    do_CreateLayout();
    RaiseProcessPriority();
    SetThreadsPriority(2);
    LoadSettings();
    // A country chosen at an earlier start stands unless the settings name one themselves.
    if (SameText(GetCountry(), "Select") && !FUserState.Country().empty())
        SetCountry(FUserState.Country(), FUserState.Language());
    LoadLanguageStrings();
    ShowTitle();
    FBridgeServer = new TBridgeServer(&TfmMainOfVemtoCode::ReceiveBridgePayload, this);
    if (!FBridgeServer->Listen())
        DebugOutput("TfmMainOfVemtoCode.Create - another main window holds the bridge");
    qApp->installEventFilter(this);
}

TfmMainOfVemtoCode::~TfmMainOfVemtoCode()
{
    qApp->removeEventFilter(this);
    TCore::Obj().View().Remove(this);
}

const TBoardState &TfmMainOfVemtoCode::BoardState() const
{
    return FBoardCommands->BoardState();
}

void TfmMainOfVemtoCode::do_CreateLayout()
{
    setPalette(QPalette(QColor(0xDD, 0xDD, 0xDD)));
    setAutoFillBackground(true);
    resize(DesignWidth, 788);

    auto *ClientLayout = new QVBoxLayout(&FSkin.plClient());
    ClientLayout->setContentsMargins(0, 0, 0, 0);
    ClientLayout->setSpacing(0);
    FClassBanner = new TClassBanner(&FSkin.plClient());
    ClientLayout->addWidget(FClassBanner);
    FSplitter1 = new QSplitter(Qt::Vertical, &FSkin.plClient());
    FSplitter1->setObjectName("Splitter1");
    FSplitter1->setHandleWidth(3);
    FSplitter1->setChildrenCollapsible(false);
    ClientLayout->addWidget(FSplitter1);
    FfrWeb = new TfrWeb(FSplitter1);
    FfrWeb->setObjectName("frWeb");
    FfrTerminal = new TfrTerminal(FSplitter1);
    FfrTerminal->setObjectName("frTerminal");
    FfrTerminal->setFont(TSkinPainter::CodeFont(13));
    FSplitter1->addWidget(FfrWeb);
    FSplitter1->addWidget(FfrTerminal);
    FSplitter1->setStretchFactor(0, 1);
    FSplitter1->setStretchFactor(1, 0);

    FtmClose = new QTimer(this);
    FtmClose->setObjectName("tmClose");
    FtmClose->setSingleShot(true);
    FtmClose->setInterval(CloseDelayMs);
    connect(FtmClose, &QTimer::timeout, this, &TfmMainOfVemtoCode::tmCloseTimer);
    connect(&TSerial::Obj(), &TSerial::Output, FBoardCommands.get(), &TMainBoardCommands::BoardSpoke);
    FFlash = std::make_unique<TMainFlash>(*this);
    connect(FfrTerminal, &TfrTerminal::FlashAsked, FFlash.get(), &TMainFlash::Open);

    FSplitter1->setSizes({height(), TerminalHeight});

    FClassroom = std::make_unique<TClassroom>(
        *this, FUserState, *FClassBanner, [this](const std::string &ALine) { FfrTerminal->AppendLine(ALine); },
        [this](const TJsonData &AMessage) { TellPage(AMessage); });
    connect(FBoardCommands.get(), &TMainBoardCommands::BoardStateChanged, FClassroom.get(),
            &TClassroom::BoardStateChanged);
}

void TfmMainOfVemtoCode::resizeEvent(QResizeEvent *AEvent)
{
    TMultiLanguageForm::resizeEvent(AEvent);
    FSkin.Arrange();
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
    const int Height =
        std::clamp(Kept > 0 ? Kept : TerminalHeight, MinTerminalHeight, std::max(MinTerminalHeight, Total / 2));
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
    FBoardCommands->StopForClose();
    FClassroom->Shutdown();
    hide();
    // A program left running on the board goes on after the window has gone, so it is stopped
    // first; the link is cut once the stop has left (what was queued after it does not count).
    if (!TSerial::Obj().Connected()) {
        do_Finalize();
        return;
    }
    TSerial::Obj().Interrupt();
    auto *Wait = new QTimer(this);
    Wait->setInterval(20);
    const uint32_t Since = TMainBoardCommands::SystemTick();
    connect(Wait, &QTimer::timeout, this, [this, Wait, Since] {
        TSerialUnit *Unit = TSerial::Obj().Unit();
        const std::vector<std::string> Waiting = Unit ? Unit->SendBuffer() : std::vector<std::string>();
        if (!Waiting.empty() && Waiting.front() == "\x03" && TMainBoardCommands::SystemTick() - Since < CloseStopWaitMs)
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
    const Qt::KeyboardModifiers Held =
        AEvent.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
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
    // A lesson page whose script never ends is stopped; the student is told and taken home.
    connect(&FfrWeb->Page()->Watchdog(), &TPageWatchdog::Hung, this, [this] {
        FfrWeb->GoHome();
        TMainBoxes::ShowNotice(GetLanguageString("PageHungHome"));
    });
    connect(FfrWeb->Page(), &QWebEnginePage::loadFinished, this, [this](bool) {
        FBoardCommands->StartPortWatch();
        TellPage(BoardState().Message());
    });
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
    ShowTitle();
}

void TfmMainOfVemtoCode::ShowTitle()
{
    // A product without a caption of its own is called by its name.
    const std::string Caption = GetLanguageString(GetProductName() + "Caption");
    const QString Title = QString::fromStdString(BoardState().Title(Caption.empty() ? GetProductName() : Caption));
    FSkin.lbTitle().setText(Title);
    FSkin.lbTitle().adjustSize();
    setWindowTitle(Title);
}

void TfmMainOfVemtoCode::TellPage(const TJsonData &AMessage)
{
    FfrWeb->RunJS("window.dispatchEvent(new CustomEvent('vemto', {detail: " + AMessage.ExactText() + "}));");
}
