#pragma once

#include <QPoint>
#include <chrono>
#include <cstdint>
#include <optional>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "blocks/SkinFrame.h"
#include "board/PortInventory.h"
#include "core/BoardState.h"
#include "core/JsonData.h"
#include "core/LineByLine.h"
#include "core/MultiLanguageForm.h"
#include "core/UserState.h"

class QKeyEvent;
class QLabel;
class QSplitter;
class QTimer;
class TBridgeServer;
class TCore;
class TfrTerminal;
class TfrWeb;
class TUDPSocket;

// The program's main window: hosts the lesson browser and the board terminal, receives the
// pages' bridge messages and turns the hub's commands into work on the board link, the
// browser, the learning platform, UDP and the outside helper programs.
class TfmMainOfVemtoCode : public TMultiLanguageForm
{
    Q_OBJECT
public:
    // A message or confirmation box the window asks for; Position is set only for boxes that
    // must appear at a given top-left corner.
    struct TBox {
        bool Confirmation = false;
        std::string Text;
        bool HasPosition = false;
        QPoint Position;
    };
    // Shows a box and answers true for Yes (information boxes answer true once dismissed).
    using TBoxHandler = std::function<bool(const TBox &ABox)>;
    // The system's millisecond tick counter: time since system start, wrapping at 32 bits.
    using TTickSource = std::function<uint32_t()>;

    static constexpr int CloseDelayMs = 1000;
    static constexpr int DesignWidth = 1024;
    static constexpr int DesignHeight = 768;
    static constexpr uint32_t BootWindowMs = 3000;
    // How often the window looks for a board being plugged in or pulled out.
    static constexpr int PortCheckMs = 1500;
    // How long closing waits for the stop of the board's program to leave.
    static constexpr int CloseStopWaitMs = 1000;
    static constexpr int MinTerminalHeight = 60;

    // ACore is the core that closing the window stops: the process's own unless a test brings
    // one of its own.
    explicit TfmMainOfVemtoCode(QWidget *AParent = nullptr, TCore *ACore = nullptr);
    ~TfmMainOfVemtoCode() override;

    // Replaces how boxes are shown (tests answer and record them); an empty handler restores
    // the standard message box. Answers the handler that was in force.
    static TBoxHandler SetBoxHandler(TBoxHandler AHandler);
    static uint32_t SystemTick();
    void SetTickSource(TTickSource ASource);
    uint32_t TickAfterBoot() const { return FTickAfterBoot; }

    // The bridge handler: the message text up to the first zero byte goes onto the hub.
    static void ReceiveBridgePayload(const std::string &APayload);
    // The last-chance handler for errors that nothing else caught: logged, never shown.
    static void ApplicationEventsException(const std::exception &AError);

    TfrWeb &frWeb() const { return *FfrWeb; }
    TfrTerminal &frTerminal() const { return *FfrTerminal; }
    QLabel &lbTitle() const { return FSkin.lbTitle(); }
    const TBoardState &BoardState() const { return FBoardState; }
    TUserState &UserState() { return FUserState; }

    // Notices a connected board that was pulled out and ports that came or went, and tells the
    // page; runs every PortCheckMs.
    void CheckPorts();
    // How often a board that was lost is looked for, and how long after a failed try it is
    // tried again.
    static constexpr int ReplugCheckMs = 200;
    static constexpr int ReplugRetryMs = 1000;
    // Reconnects to a lost board once its port is back: the same port name, or the port of the
    // same USB device; runs every ReplugCheckMs while a board is lost.
    void CheckReplug();

    Q_INVOKABLE void rp_ViewIsReady(TJsonData &AJsonData);
    Q_INVOKABLE void rp_Refresh(TJsonData &AJsonData);
    Q_INVOKABLE void rp_SetCountry(TJsonData &AJsonData);
    Q_INVOKABLE void rp_PortOpened(TJsonData &AJsonData);
    Q_INVOKABLE void rp_PortClosed(TJsonData &AJsonData);
    Q_INVOKABLE void rp_ConnectFailed(TJsonData &AJsonData);
    Q_INVOKABLE void rp_GetBoardState(TJsonData &AJsonData);
    Q_INVOKABLE void rp_SetAccount(TJsonData &AJsonData);
    Q_INVOKABLE void rp_RunLines(TJsonData &AJsonData);
    Q_INVOKABLE void rp_UpdateProgress(TJsonData &AJsonData);
    Q_INVOKABLE void rp_UpdateDone(TJsonData &AJsonData);
    Q_INVOKABLE void rp_BoardError(TJsonData &AJsonData);
    Q_INVOKABLE void rp_VemtoBoardStarted(TJsonData &AJsonData);
    Q_INVOKABLE void rp_VemtoCodeConnect(TJsonData &AJsonData);
    Q_INVOKABLE void rp_VemtoCodeReboot(TJsonData &AJsonData);
    Q_INVOKABLE void rp_VemtoCodeFormat(TJsonData &AJsonData);
    Q_INVOKABLE void rp_VemtoCodeUpdate(TJsonData &AJsonData);
    Q_INVOKABLE void rp_RunCode(TJsonData &AJsonData);
    Q_INVOKABLE void rp_RunText(TJsonData &AJsonData);
    Q_INVOKABLE void rp_Stop(TJsonData &AJsonData);
    Q_INVOKABLE void rp_Input(TJsonData &AJsonData);
    Q_INVOKABLE void rp_Upload(TJsonData &AJsonData);
    Q_INVOKABLE void rp_UploadAs(TJsonData &AJsonData);
    Q_INVOKABLE void rp_UDP(TJsonData &AJsonData);
    Q_INVOKABLE void rp_Help(TJsonData &AJsonData);
    Q_INVOKABLE void rp_Download(TJsonData &AJsonData);
    Q_INVOKABLE void rp_InstallDriver(TJsonData &AJsonData);
    Q_INVOKABLE void rp_OpenDriverFolder(TJsonData &AJsonData);
    Q_INVOKABLE void rp_GoHome(TJsonData &AJsonData);
    Q_INVOKABLE void rp_GoBack(TJsonData &AJsonData);
    Q_INVOKABLE void rp_GoLevel(TJsonData &AJsonData);
    Q_INVOKABLE void rp_LoadURL(TJsonData &AJsonData);
    Q_INVOKABLE void rp_Logout(TJsonData &AJsonData);
    Q_INVOKABLE void rp_SystemMessage(TJsonData &AJsonData);
    Q_INVOKABLE void rp_SystemMainJS(TJsonData &AJsonData);
    Q_INVOKABLE void rp_BoardCall(TJsonData &AJsonData);
    Q_INVOKABLE void rp_VemtoBlock(TJsonData &AJsonData);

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
    // Stops the running program and writes "turnoff_pins()" when the board started within
    // the boot window after the port opened or a reboot was asked.
    void do_BoardStarted();
    // Hands a message to the shown page as the DOM event "vemto" with the message as its detail.
    void do_StartPages();
    void do_ShowTitle();
    void do_TellPage(const TJsonData &AMessage);
    void do_BoardStateChanged();
    // True when a board is connected; otherwise tells the page that AAction needs one.
    bool do_NeedBoard(const char *AAction);
    void do_ShowTerminalHeight();
    // Whether the page shown comes from the content folder of the board now known.
    bool do_ShowsContentPage() const;
    void on_frTerminal_OutputAppended(const std::string &AText);
    // The part of closing that follows the stop of the board's program.
    void do_Finalize();

    TCore &FCore;
    TUserState FUserState;
    TBoardState FBoardState;
    TLineByLine FLineByLine;
    bool FClosing = false;
    bool FPageWatched = false;
    uint32_t FTickAfterBoot = 0;
    // When the port opened last.
    uint32_t FTickOpened = 0;
    TTickSource FTickSource;
    std::unique_ptr<TUDPSocket> FUDPSocket;
    TSkinFrame FSkin;
    QSplitter *FSplitter1 = nullptr;
    TfrWeb *FfrWeb = nullptr;
    TfrTerminal *FfrTerminal = nullptr;
    QTimer *FtmClose = nullptr;
    QTimer *FtmPorts = nullptr;
    QTimer *FtmReplug = nullptr;
    // The connected board's port as the system described it, and the lost one awaited back.
    IPortInventory::TPortInfo FConnectedPort;
    std::optional<IPortInventory::TPortInfo> FLostPort;
    bool FReconnecting = false;
    std::chrono::steady_clock::time_point FNextReplugTry;
    TBridgeServer *FBridgeServer = nullptr;
};
