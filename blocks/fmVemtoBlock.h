#pragma once

#include "blocks/RunWatch.h"
#include "skin/SkinnedForm.h"

class QJsonArray;
class QSplitter;
class TBoardOutputPanel;
class QTimer;
class TfrWeb;

// The window of the block game: a page in the program folder shown about a second after the
// window is made, whose saved work it writes to a file the student chooses. Made by
// ShowVemtoBlock when there is none and freed when it closes, so that the next opening loads
// the page afresh. The board's output and the answer line for input() lie under the page.
class TfmVemtoBlock : public TSkinnedForm
{
    Q_OBJECT

public:
    static constexpr int DesignWidth = 1024;
    static constexpr int DesignHeight = 768;
    static constexpr int StartDelayMs = 1000;

    TfmVemtoBlock();
    ~TfmVemtoBlock() override;

    // The open window, or none.
    static TfmVemtoBlock *Instance();

    TfrWeb &frWeb() const { return *FfrWeb; }
    TBoardOutputPanel &BoardOutput() const { return *FBoardOutput; }
    // The address of the block game page for the interface language.
    static std::string PageAddress();

    void tmStartTimer();

    // Writes "Text" to a file the student chooses and tells the page how it went.
    Q_INVOKABLE void rp_SaveVemtoBlock(TJsonData &AJsonData);
    // The page learns whether a board is connected, so that Run can say when there is none.
    Q_INVOKABLE void rp_PortOpened(TJsonData &AJsonData);
    Q_INVOKABLE void rp_PortClosed(TJsonData &AJsonData);
    // The page hears of every program sent to the board and of the error that ended one, so
    // that it shows the error of its own program beside its Python.
    Q_INVOKABLE void rp_RunCode(TJsonData &AJsonData);
    Q_INVOKABLE void rp_BoardError(TJsonData &AJsonData);
    Q_INVOKABLE void rp_Terminate(TJsonData &AJsonData);

protected:
    void FormShow() override;
    void FormClose() override;
    void resizeEvent(QResizeEvent *AEvent) override;

private:
    // Calls the page's function AFunction with the arguments, when the page has it.
    void do_TellPage(const std::string &AFunction, const QJsonArray &AArguments);
    void do_TellBoard(bool AConnected);

    QSplitter *FSplitter = nullptr;
    TfrWeb *FfrWeb = nullptr;
    TBoardOutputPanel *FBoardOutput = nullptr;
    QTimer *FtmStart = nullptr;
    TRunWatch FRun;
};

// Makes the block game window when there is none and shows it in front.
void ShowVemtoBlock();
