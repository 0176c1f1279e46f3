#pragma once

#include <QPoint>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "blocks/SkinPainter.h"
#include "core/JsonData.h"
#include "core/MultiLanguageForm.h"

class QKeyEvent;
class QLabel;
class QSplitter;
class QTimer;
class TBitmapButton;
class TBitmapWindow;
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
    QLabel &lbTitle() const { return *FlbTitle; }

    Q_INVOKABLE void rp_ViewIsReady(TJsonData &AJsonData);
    Q_INVOKABLE void rp_Refresh(TJsonData &AJsonData);
    Q_INVOKABLE void rp_SetCountry(TJsonData &AJsonData);
    Q_INVOKABLE void rp_PortOpened(TJsonData &AJsonData);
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
    Q_INVOKABLE void rp_VemtoBlock(TJsonData &AJsonData);

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;
    void showEvent(QShowEvent *AEvent) override;
    void closeEvent(QCloseEvent *AEvent) override;
    void resizeEvent(QResizeEvent *AEvent) override;

private:
    void do_CreateLayout();
    TBitmapButton *do_CreateButton(const char *AName, TSkinPainter::TGlyph AGlyph);
    void FormShow();
    void FormClose();
    void FormKeyDown(const QKeyEvent &AEvent);
    void tmCloseTimer();
    void btCloseClick();
    void btFullScreenClick();
    void btMinimizeClick();
    // Stops the running program and writes "turnoff_pins()" when the board started within
    // the boot window after the port opened or a reboot was asked.
    void do_BoardStarted();

    TCore &FCore;
    uint32_t FTickAfterBoot = 0;
    TTickSource FTickSource;
    std::unique_ptr<TUDPSocket> FUDPSocket;
    TBitmapWindow *FBitmapWindow = nullptr;
    QLabel *FlbTitle = nullptr;
    QWidget *FplClient = nullptr;
    QSplitter *FSplitter1 = nullptr;
    TfrWeb *FfrWeb = nullptr;
    TfrTerminal *FfrTerminal = nullptr;
    TBitmapButton *FbtMinimize = nullptr;
    TBitmapButton *FbtFullScreen = nullptr;
    TBitmapButton *FbtClose = nullptr;
    QTimer *FtmClose = nullptr;
    TBridgeServer *FBridgeServer = nullptr;
};
