#pragma once

#include <string>
#include <vector>

#include "core/JsonData.h"
#include "skin/MultiLanguageFrame.h"

class QKeyEvent;
class QLabel;
class QLineEdit;
class QSplitter;
class QTimer;
class QToolButton;
class TCodeMemo;
class TPlotView;

// This unit's panel base: whatever panel derives from it is language-aware.
class TTerminalFrame : public TMultiLanguageFrame
{
public:
    using TMultiLanguageFrame::TMultiLanguageFrame;
};

// The board console: shows what the board prints and sends typed lines to the board, with a
// history of entered lines and a few local commands.
class TfrTerminal : public TTerminalFrame
{
    Q_OBJECT
public:
    // Output beyond this many lines is dropped from the top.
    static constexpr int MaxLines = 1024;
    // Of the output gathered between two paints only the newest this many bytes are shown, so
    // that laying out a flood (long lines of many scripts cost the most) never holds the window
    // up for long; it is more than several screens full.
    static constexpr std::size_t MaxPollText = 64 * 1024;

    explicit TfrTerminal(QWidget *AParent = nullptr);
    ~TfrTerminal() override;

    void Clear();
    // Appends the board's text the link told since the last time to the output.
    void TimerTimer();
    // Appends display text as the board printed it, keeps the newest lines and follows the end.
    void AppendOutput(const std::string &AText);
    // A line of the program's own, after what the board printed before it.
    void AppendLine(const std::string &ALine);

    // While the graph is shown the frame is at least this high, so that the graph has room.
    static constexpr int PlotMinimumHeight = 260;

    // Shows the graph beside the output, with what it has gathered, or hides it.
    void SetPlotShown(bool AShown);
    bool PlotShown() const;
    TPlotView &Plot() const;

    const std::vector<std::string> &History() const;
    int HistoryIndex() const;

    Q_INVOKABLE void rp_PortOpened(TJsonData &AJsonData);
    Q_INVOKABLE void rp_PortClosed(TJsonData &AJsonData);
    Q_INVOKABLE void rp_ConnectFailed(TJsonData &AJsonData);
    Q_INVOKABLE void rp_BoardFileSaved(TJsonData &AJsonData);
    Q_INVOKABLE void rp_TerminalCelar(TJsonData &AJsonData);
    Q_INVOKABLE void rp_TerminalInput(TJsonData &AJsonData);
    Q_INVOKABLE void rp_Run(TJsonData &AJsonData);
    Q_INVOKABLE void rp_View(TJsonData &AJsonData);
    Q_INVOKABLE void rp_UpdateDone(TJsonData &AJsonData);

signals:
    // Display text that was just appended, as AppendOutput received it; handed over as it is, as
    // during a flood it may be large.
    void OutputAppended(const std::string &AText);
    // "/flash [IMAGE]": the student asks to install MicroPython, from IMAGE when given.
    void FlashAsked(const std::string &AImage);

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void do_CreateLayout();
    bool do_KeyDown(const QKeyEvent &AEvent);
    bool do_Interrupt(const QKeyEvent &AEvent, bool AHasSelection);
    void do_KeyUp(const QKeyEvent &AEvent);
    void do_Enter();
    void do_Connect(const std::string &AText);
    void do_PortList();
    void do_PlotCommand(const std::string &ACommand);
    void do_AddHistory(const std::string &AText);
    void do_ClassCommand(const std::string &AText);
    void do_Help(const std::string &AUnknown);
    void do_Received(const std::string &AText);
    // "/list", "/view", "/run" and "/del", with or without their argument: words the link turns
    // into programs for the board.
    static bool IsBoardCommand(const std::string &ACommand);

    TCodeMemo *FMemo;
    QLineEdit *FedMsg;
    QLabel *FlbInput;
    QTimer *FTimer;
    // The board's text told by the link and not yet shown: shown together on the next tick.
    std::string FReceived;
    QSplitter *FSplitter;
    TPlotView *FPlot;
    QToolButton *FbtPlot;
    std::vector<std::string> FHistory;
    int FHistoryIndex = 0;
    bool FIsShiftPressed = false;
};
