#include "terminal/frTerminal.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cctype>
#include <exception>
#include <string_view>

#include "board/PortFailure.h"
#include "board/Serial.h"
#include "core/Core.h"
#include "core/JsonData.h"
#include "core/MultiLanguage.h"
#include "skin/SkinPainter.h"
#include "support/DebugTools.h"
#include "support/ZunaLibBase.h"
#include "terminal/CodeMemo.h"
#include "terminal/PlotView.h"

namespace {

constexpr int PollInterval = 200;
constexpr int MemoFontPixels = 13;
constexpr int InputBarHeight = 30;
const QColor InputBarColour(0xDDDDDD);

// Work started by Qt (timer, keys) must not throw into the event loop: errors are logged.
template <class TBody>
void Guarded(const char *AOrigin, TBody &&ABody)
{
    try {
        ABody();
    } catch (const std::exception &E) {
        DebugOutput(std::string("TfrTerminal.") + AOrigin + " - " + E.what());
    } catch (...) {
        DebugOutput(std::string("TfrTerminal.") + AOrigin + " - unknown error");
    }
}

bool StartsWith(const std::string &AText, const std::string &APrefix)
{
    return AText.compare(0, APrefix.size(), APrefix) == 0;
}

std::string Lowered(const std::string &AText)
{
    std::string Result = AText;
    std::transform(Result.begin(), Result.end(), Result.begin(),
                   [](unsigned char C) { return static_cast<char>(std::tolower(C)); });
    return Result;
}

} // namespace

TfrTerminal::TfrTerminal(QWidget *AParent)
    : TTerminalFrame(AParent), FMemo(new TCodeMemo(this)), FedMsg(new QLineEdit(this)),
      FlbInput(new QLabel(QStringLiteral("입력"), this)), FTimer(new QTimer(this)),
      FSplitter(new QSplitter(Qt::Horizontal, this)), FPlot(new TPlotView(FSplitter)), FbtPlot(new QToolButton(this))
{
    do_CreateLayout();
    FedMsg->installEventFilter(this);
    FMemo->installEventFilter(this);
    connect(this, &TfrTerminal::OutputAppended, FPlot, &TPlotView::AppendOutput);
    connect(FbtPlot, &QToolButton::toggled, this, &TfrTerminal::SetPlotShown);
    FTimer->setObjectName(QStringLiteral("Timer"));
    FTimer->setInterval(PollInterval);
    connect(FTimer, &QTimer::timeout, this, &TfrTerminal::TimerTimer);
    FTimer->start();
    connect(&TSerial::Obj(), &TSerial::Output, this, &TfrTerminal::do_Received);
    // A run's last words are on screen once it is told ended.
    connect(&TSerial::Obj(), &TSerial::RunEnded, this, &TfrTerminal::TimerTimer);
}

TfrTerminal::~TfrTerminal() = default;

void TfrTerminal::do_CreateLayout()
{
    FMemo->setObjectName(QStringLiteral("Memo"));
    FMemo->setReadOnly(true);
    FMemo->setFont(TSkinPainter::CodeFont(MemoFontPixels));
    FMemo->setTabStopDistance(4 * FMemo->fontMetrics().horizontalAdvance(u' '));
    FMemo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    FMemo->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    FMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette MemoPalette = FMemo->palette();
    MemoPalette.setColor(QPalette::Base, Qt::white);
    MemoPalette.setColor(QPalette::Text, Qt::black);
    // A selection made for copying stays visible while the input box has the focus.
    for (const QPalette::ColorRole Role : {QPalette::Highlight, QPalette::HighlightedText})
        MemoPalette.setColor(QPalette::Inactive, Role, MemoPalette.color(QPalette::Active, Role));
    FMemo->setPalette(MemoPalette);

    auto *Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(InputBarHeight);
    Panel1->setAutoFillBackground(true);
    QPalette PanelPalette = Panel1->palette();
    PanelPalette.setColor(QPalette::Window, InputBarColour);
    Panel1->setPalette(PanelPalette);
    FlbInput->setObjectName(QStringLiteral("lbInput"));
    FedMsg->setObjectName(QStringLiteral("edMsg"));
    auto *BarLayout = new QHBoxLayout(Panel1);
    BarLayout->setContentsMargins(6, 3, 3, 3);
    BarLayout->addWidget(FlbInput);
    BarLayout->addWidget(FedMsg, 1);
    FbtPlot->setObjectName(QStringLiteral("btPlot"));
    FbtPlot->setText(QStringLiteral("그래프"));
    FbtPlot->setCheckable(true);
    FbtPlot->setAutoRaise(true);
    FbtPlot->setFocusPolicy(Qt::NoFocus);
    BarLayout->addWidget(FbtPlot);

    FSplitter->setObjectName(QStringLiteral("Splitter"));
    FSplitter->setChildrenCollapsible(false);
    FSplitter->addWidget(FMemo);
    FSplitter->addWidget(FPlot);
    FSplitter->setStretchFactor(0, 1);
    FSplitter->setStretchFactor(1, 1);
    FPlot->setObjectName(QStringLiteral("Plot"));
    FPlot->hide();

    auto *FrameLayout = new QVBoxLayout(this);
    FrameLayout->setContentsMargins(0, 0, 0, 0);
    FrameLayout->setSpacing(0);
    FrameLayout->addWidget(FSplitter, 1);
    FrameLayout->addWidget(Panel1);
}

void TfrTerminal::Clear()
{
    FMemo->Clear();
}

void TfrTerminal::do_Received(const std::string &AText)
{
    FReceived += AText;
}

void TfrTerminal::TimerTimer()
{
    Guarded("TimerTimer", [this] {
        const std::string Text = std::exchange(FReceived, std::string());
        if (Text.empty())
            return;
        FTimer->stop();
        struct TRestart {
            QTimer *Timer;
            ~TRestart() { Timer->start(); }
        } Restart{FTimer};
        AppendOutput(Text);
    });
}

void TfrTerminal::AppendOutput(const std::string &AText)
{
    // A chunk with more lines than the memo keeps replaces all it shows, so only its newest lines
    // (and one more, which the trimming weighs) need to be laid out.
    constexpr std::size_t Weighed = MaxLines + 1;
    std::string_view Text = AText;
    std::size_t Breaks = 0;
    for (auto At = Text.size(); At > 0 && Breaks <= Weighed;)
        if (Text[--At] == '\n' && ++Breaks > Weighed)
            Text.remove_prefix(At + 1);
    // Nor is more laid out than MaxPollText; the cut keeps whole characters.
    if (Text.size() > MaxPollText) {
        Text.remove_prefix(Text.size() - MaxPollText);
        while (!Text.empty() && (static_cast<unsigned char>(Text.front()) & 0xC0) == 0x80)
            Text.remove_prefix(1);
    }
    if (Text.size() < AText.size())
        FMemo->Clear();
    // One edit for the chunk and the trimming: the document is laid out and painted once.
    QTextCursor Edit(FMemo->document());
    Edit.beginEditBlock();
    FMemo->AppendText(QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size())));
    FMemo->LimitLines(MaxLines);
    Edit.endEditBlock();
    FMemo->MoveCaretToEnd();
    emit OutputAppended(AText);
}

void TfrTerminal::SetPlotShown(bool AShown)
{
    if (AShown == PlotShown())
        return;
    if (AShown) {
        FPlot->show();
        const int Half = FSplitter->width() / 2;
        FSplitter->setSizes({Half, FSplitter->width() - Half});
    } else {
        FPlot->hide();
    }
    setMinimumHeight(AShown ? PlotMinimumHeight : 0);
    FbtPlot->setChecked(AShown);
}

bool TfrTerminal::PlotShown() const
{
    return !FPlot->isHidden();
}

TPlotView &TfrTerminal::Plot() const
{
    return *FPlot;
}

const std::vector<std::string> &TfrTerminal::History() const
{
    return FHistory;
}

int TfrTerminal::HistoryIndex() const
{
    return FHistoryIndex;
}

// A connection, a reconnection above all, keeps what the terminal shows: the student's history
// and what the board printed before it was unplugged stay.
void TfrTerminal::rp_PortOpened(TJsonData &)
{}

// Whoever saved a file to the board, the terminal says where it is.
void TfrTerminal::rp_BoardFileSaved(TJsonData &AJsonData)
{
    AppendLine(FillPlaces(GetLanguageString("FileSavedToBoard"), {AJsonData.Values("Filename")}));
}

// Whoever asked for the connection, the terminal says why it failed.
void TfrTerminal::rp_ConnectFailed(TJsonData &AJsonData)
{
    AppendLine(AJsonData.Values("Reason"));
}

void TfrTerminal::rp_PortClosed(TJsonData &)
{
    AppendLine("\r\n" + GetLanguageString("BoardDisconnected"));
}

void TfrTerminal::rp_TerminalCelar(TJsonData &)
{
    Clear();
}

void TfrTerminal::rp_TerminalInput(TJsonData &AJsonData)
{
    FedMsg->setText(QString::fromStdString(AJsonData.Values("Text")));
}

void TfrTerminal::rp_Run(TJsonData &AJsonData)
{
    TSerial::Obj().WriteLn("/run " + AJsonData.Values("Filename"));
}

void TfrTerminal::rp_View(TJsonData &AJsonData)
{
    TSerial::Obj().Interrupt();
    TSerial::Obj().WriteLn("/view " + AJsonData.Values("Filename"));
}

void TfrTerminal::rp_UpdateDone(TJsonData &AJsonData)
{
    if (AJsonData.Values("Ok") == "true")
        AppendLine(GetLanguageString("UpdateDone"));
    else
        AppendLine(FillPlaces(GetLanguageString("UpdateFailed"), {AJsonData.Values("Reason")}));
}

// Ctrl+C with nothing selected to copy stops the board's program, in the input box and in the
// output alike, as in a terminal; with a selection it copies, as everywhere.
bool TfrTerminal::do_Interrupt(const QKeyEvent &AEvent, bool AHasSelection)
{
    if ((AEvent.modifiers() & ~Qt::KeypadModifier) != Qt::ControlModifier || AEvent.key() != Qt::Key_C || AHasSelection)
        return false;
    TCore::Obj().View().AsyncBroadcast(R"({"Code": "Stop"})");
    return true;
}

bool TfrTerminal::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == FMemo && AEvent->type() == QEvent::KeyPress
        && do_Interrupt(static_cast<QKeyEvent &>(*AEvent), FMemo->textCursor().hasSelection()))
        return true;
    if (AWatched != FedMsg)
        return TTerminalFrame::eventFilter(AWatched, AEvent);
    bool Swallowed = false;
    if (AEvent->type() == QEvent::KeyPress)
        Guarded("edMsgKeyDown", [&] { Swallowed = do_KeyDown(static_cast<QKeyEvent &>(*AEvent)); });
    else if (AEvent->type() == QEvent::KeyRelease)
        Guarded("edMsgKeyUp", [&] { do_KeyUp(static_cast<QKeyEvent &>(*AEvent)); });
    return Swallowed || TTerminalFrame::eventFilter(AWatched, AEvent);
}

bool TfrTerminal::do_KeyDown(const QKeyEvent &AEvent)
{
    const Qt::KeyboardModifiers Modifiers = AEvent.modifiers() & ~Qt::KeypadModifier;
    if (do_Interrupt(AEvent, FedMsg->hasSelectedText()))
        return true;
    if (Modifiers == Qt::ControlModifier && AEvent.key() == Qt::Key_L) {
        TSerial::Obj().WriteLn("/list");
        return true;
    }
    FIsShiftPressed = Modifiers == Qt::ShiftModifier;
    switch (AEvent.key()) {
    case Qt::Key_Up:
    case Qt::Key_Down: {
        FHistoryIndex += AEvent.key() == Qt::Key_Up ? -1 : 1;
        FHistoryIndex = std::max(FHistoryIndex, 0);
        if (!FHistory.empty()) {
            FHistoryIndex = std::min(FHistoryIndex, static_cast<int>(FHistory.size()) - 1);
            FedMsg->setText(QString::fromStdString(FHistory[FHistoryIndex]));
        }
        return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        do_Enter();
        return true;
    default:
        return false;
    }
}

void TfrTerminal::do_KeyUp(const QKeyEvent &AEvent)
{
    // Held keys repeat their presses; only the real release counts, as one backspace.
    if (AEvent.key() == Qt::Key_Backspace && !AEvent.isAutoRepeat() && FedMsg->text().isEmpty())
        TSerial::Obj().Write("\b");
}

void TfrTerminal::do_Enter()
{
    const std::string Text = FedMsg->text().toStdString();
    const std::string Lower = Lowered(Text);
    if (StartsWith(Lower, "www.") || StartsWith(Lower, "http://") || StartsWith(Lower, "https://")) {
        TCore::Obj().View().sp_LoadURL(Text);
        return;
    }
    const std::string Trimmed = Trim(Text);
    const std::string Command = Lowered(Trimmed);
    if (StartsWith(Command, "/go")) {
        do_AddHistory(Text);
        TCore::Obj().View().sp_LoadURL(Trimmed.size() > 4 ? Trimmed.substr(4) : std::string());
        FedMsg->clear();
    } else if (StartsWith(Command, "/connect")) {
        do_AddHistory(Text);
        FedMsg->clear();
        do_Connect(Trimmed);
    } else if (StartsWith(Command, "/comlist")) {
        do_AddHistory(Text);
        FedMsg->clear();
        do_PortList();
    } else if (StartsWith(Command, "/echo")) {
        do_AddHistory(Text);
        FedMsg->clear();
        if (Command == "/echo on" || Command == "/echo off")
            TSerial::Obj().SetShowTransferEcho(Command == "/echo on");
        AppendLine(TSerial::Obj().ShowTransferEcho() ? GetLanguageString("TransferEchoShown")
                                                     : GetLanguageString("TransferEchoHidden"));
    } else if (Command == "/class" || StartsWith(Command, "/class ")) {
        do_AddHistory(Text);
        FedMsg->clear();
        do_ClassCommand(Trimmed);
    } else if (StartsWith(Command, "/plot")) {
        do_AddHistory(Text);
        FedMsg->clear();
        do_PlotCommand(Command);
    } else if (Command == "/flash" || StartsWith(Command, "/flash ")) {
        do_AddHistory(Text);
        FedMsg->clear();
        emit FlashAsked(Trim(Trimmed.substr(std::string_view("/flash").size())));
    } else if (Command == "/help" || (Command.starts_with('/') && !IsBoardCommand(Command))) {
        do_AddHistory(Text);
        FedMsg->clear();
        do_Help(Command == "/help" ? std::string() : Trimmed);
    } else if (TSerial::Obj().Connected()) {
        if (FIsShiftPressed) {
            TSerial::Obj().Write(Text + "\t");
        } else {
            do_AddHistory(Text);
            TSerial::Obj().TypeLn(Text);
        }
        FedMsg->clear();
    }
}

// The terminal's own words, each with what it does, in the interface language; AUnknown, when
// given, is a word the terminal does not know, which goes to no board (a line of Python never
// starts with "/").
void TfrTerminal::do_Help(const std::string &AUnknown)
{
    if (!AUnknown.empty())
        AppendLine(FillPlaces(GetLanguageString("TerminalUnknown"), {AUnknown.substr(0, AUnknown.find(' '))}));
    AppendLine(GetLanguageString("TerminalHelp"));
    for (const char *Key : {"HelpConnect", "HelpComlist", "HelpList", "HelpView", "HelpRun", "HelpDel", "HelpPlot",
                            "HelpEcho", "HelpGo", "HelpFlash", "HelpClass", "HelpStop"})
        AppendLine("  " + GetLanguageString(Key));
}

// "/class start NAME", "/class join CODE", "/class leave", "/class resume": the class on the
// school network is the main window's, which hears them on the hub as ClassStart, ClassJoin,
// ClassLeave and ClassResume. What is missing is asked for in a dialog there.
void TfrTerminal::do_ClassCommand(const std::string &AText)
{
    const std::string Rest = Trim(AText.substr(std::string("/class").size()));
    const std::string Word = Lowered(Rest.substr(0, Rest.find(' ')));
    const std::string Argument = Word.size() < Rest.size() ? Trim(Rest.substr(Word.size())) : std::string();
    TJsonData Message;
    if (Word == "start") {
        Message.SetValues("Code", "ClassStart");
        Message.SetValues("Name", Argument);
    } else if (Word == "join") {
        Message.SetValues("Code", "ClassJoin");
        Message.SetValues("ClassCode", Argument);
    } else if (Word == "leave") {
        Message.SetValues("Code", "ClassLeave");
    } else if (Word == "resume") {
        Message.SetValues("Code", "ClassResume");
    } else {
        AppendLine("  " + GetLanguageString("HelpClass"));
        return;
    }
    TCore::Obj().View().AsyncBroadcast(Message.Text());
}

bool TfrTerminal::IsBoardCommand(const std::string &ACommand)
{
    const std::string Word = ACommand.substr(0, ACommand.find(' '));
    return Word == "/list" || Word == "/view" || Word == "/run" || Word == "/del";
}

void TfrTerminal::do_Connect(const std::string &AText)
{
    const auto Blank = AText.find(' ');
    const std::string Port = Blank == std::string::npos ? std::string() : Trim(AText.substr(Blank + 1));
    if (Port.empty()) {
        AppendLine(PortFailureText(Port, ""));
        return;
    }
    // A failure is broadcast by the link, which this terminal and the pages hear.
    TSerial::Obj().Connect(AText);
}

void TfrTerminal::do_PortList()
{
    AppendLine("## Serial port list");
    for (const auto &Name : TSerial::Obj().PortList())
        AppendLine(Name);
    AppendLine("");
}

// "/plot" shows or hides the graph; "/plot on" and "/plot off" say which.
void TfrTerminal::do_PlotCommand(const std::string &ACommand)
{
    if (ACommand == "/plot on" || ACommand == "/plot off")
        SetPlotShown(ACommand == "/plot on");
    else
        SetPlotShown(!PlotShown());
}

void TfrTerminal::do_AddHistory(const std::string &AText)
{
    const std::string Key = Lowered(AText);
    const auto Equal = std::find_if(FHistory.begin(), FHistory.end(),
                                    [&](const std::string &AEntry) { return Lowered(AEntry) == Key; });
    if (Equal != FHistory.end())
        FHistory.erase(Equal);
    FHistory.push_back(AText);
    FHistoryIndex = static_cast<int>(FHistory.size());
}

void TfrTerminal::AppendLine(const std::string &ALine)
{
    // What the board printed before this line comes first.
    TSerial::Obj().Drain();
    if (const std::string Printed = std::exchange(FReceived, std::string()); !Printed.empty())
        AppendOutput(Printed);
    FMemo->AppendLine(QString::fromStdString(ALine));
    FMemo->MoveCaretToEnd();
}
