#pragma once

#include <exception>
#include <memory>
#include <string>

#include "app/MainWindow/UserState.h"
#include "core/BoardState.h"
#include "core/JsonData.h"
#include "skin/MultiLanguageForm.h"
#include "skin/SkinFrame.h"

class QKeyEvent;
class QLabel;
class QSplitter;
class QTimer;
class TBridgeServer;
class TClassBanner;
class TClassroom;
class TCore;
class TfrTerminal;
class TfrWeb;
class TMainBoardCommands;
class TMainPageCommands;
class TMainFlash;

// The program's main window: its skinned frame with the lesson browser over the board terminal,
// its placement, title and close, and the bridge that brings the pages' messages onto the hub.
// What the hub's commands do is the work of its two parts, one for the board and one for pages.
class TfmMainOfVemtoCode : public TMultiLanguageForm
{
    Q_OBJECT
public:
    static constexpr int CloseDelayMs = 1000;
    static constexpr int DesignWidth = 1024;
    static constexpr int DesignHeight = 768;
    // How long closing waits for the stop of the board's program to leave.
    static constexpr int CloseStopWaitMs = 1000;
    static constexpr int MinTerminalHeight = 60;

    // ACore is the core that closing the window stops: the process's own unless a test brings
    // one of its own.
    explicit TfmMainOfVemtoCode(QWidget *AParent = nullptr, TCore *ACore = nullptr);
    ~TfmMainOfVemtoCode() override;

    // The bridge handler: the message text up to the first zero byte goes onto the hub.
    static void ReceiveBridgePayload(const std::string &APayload);
    // The last-chance handler for errors that nothing else caught: logged, never shown.
    static void ApplicationEventsException(const std::exception &AError);

    TfrWeb &frWeb() const { return *FfrWeb; }
    TfrTerminal &frTerminal() const { return *FfrTerminal; }
    QLabel &lbTitle() const { return FSkin.lbTitle(); }
    TUserState &UserState() { return FUserState; }
    TMainBoardCommands &BoardCommands() const { return *FBoardCommands; }
    TMainPageCommands &PageCommands() const { return *FPageCommands; }
    TClassroom &Classroom() const { return *FClassroom; }
    TClassBanner &ClassBanner() const { return *FClassBanner; }
    TMainFlash &Flash() const { return *FFlash; }
    const TBoardState &BoardState() const;

    // One title on the skin and as the desktop shows it (taskbar, window switcher): the product
    // in the interface language and the board connected.
    void ShowTitle();
    // Hands a message to the shown page as the DOM event "vemto" with the message as its detail.
    void TellPage(const TJsonData &AMessage);

    Q_INVOKABLE void rp_ViewIsReady(TJsonData &AJsonData);
    Q_INVOKABLE void rp_SetCountry(TJsonData &AJsonData);

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;
    void showEvent(QShowEvent *AEvent) override;
    void closeEvent(QCloseEvent *AEvent) override;
    void resizeEvent(QResizeEvent *AEvent) override;

private:
    void do_CreateLayout();
    void FormShow();
    void FormClose();
    void FormKeyDown(const QKeyEvent &AEvent);
    void tmCloseTimer();
    void do_StartPages();
    void do_ShowTerminalHeight();
    // The part of closing that follows the stop of the board's program.
    void do_Finalize();

    TCore &FCore;
    TUserState FUserState;
    bool FClosing = false;
    bool FPageWatched = false;
    TSkinFrame FSkin;
    std::unique_ptr<TMainPageCommands> FPageCommands;
    std::unique_ptr<TMainBoardCommands> FBoardCommands;
    TClassBanner *FClassBanner = nullptr;
    std::unique_ptr<TClassroom> FClassroom;
    std::unique_ptr<TMainFlash> FFlash;
    QSplitter *FSplitter1 = nullptr;
    TfrWeb *FfrWeb = nullptr;
    TfrTerminal *FfrTerminal = nullptr;
    QTimer *FtmClose = nullptr;
    TBridgeServer *FBridgeServer = nullptr;
};
