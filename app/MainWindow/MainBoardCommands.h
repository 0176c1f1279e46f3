#pragma once

#include <QObject>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/MainWindow/LineByLine.h"
#include "board/PortInventory.h"
#include "core/BoardState.h"
#include "core/JsonData.h"

class QTimer;
class TfmMainOfVemtoCode;

// The main window's board side: the hub's commands that act on the board link (connect, run,
// stop, answer, upload, reboot, format, update), the watch for boards plugged in, pulled out
// and plugged back, and the board's state as the page and the title show it.
class TMainBoardCommands : public QObject
{
    Q_OBJECT
public:
    // The system's millisecond tick counter: time since system start, wrapping at 32 bits.
    using TTickSource = std::function<uint32_t()>;

    static constexpr uint32_t BootWindowMs = 3000;
    // How often the window looks for a board being plugged in or pulled out.
    static constexpr int PortCheckMs = 1500;
    // How often a board that was lost is looked for, and how long after a failed try it is
    // tried again.
    static constexpr int ReplugCheckMs = 200;
    static constexpr int ReplugRetryMs = 1000;

    explicit TMainBoardCommands(TfmMainOfVemtoCode &AWindow);
    ~TMainBoardCommands() override;

    static uint32_t SystemTick();
    void SetTickSource(TTickSource ASource);
    uint32_t TickAfterBoot() const { return FTickAfterBoot; }
    const TBoardState &BoardState() const { return FBoardState; }

    // Looks for ports now and from then on every PortCheckMs; later calls change nothing.
    void StartPortWatch();
    // At close: no more port checks, and the lines still to be typed are dropped.
    void StopForClose();
    // The link has told what the board said, which paces the lines being typed.
    void BoardSpoke();

    // Notices a connected board that was pulled out and ports that came or went, and tells the
    // page; runs every PortCheckMs.
    void CheckPorts();
    // Reconnects to a lost board once its port is back: the same port name, or the port of the
    // same USB device; runs every ReplugCheckMs while a board is lost.
    void CheckReplug();

    Q_INVOKABLE void rp_Refresh(TJsonData &AJsonData);
    Q_INVOKABLE void rp_PortOpened(TJsonData &AJsonData);
    Q_INVOKABLE void rp_PortClosed(TJsonData &AJsonData);
    Q_INVOKABLE void rp_ConnectFailed(TJsonData &AJsonData);
    Q_INVOKABLE void rp_GetBoardState(TJsonData &AJsonData);
    Q_INVOKABLE void rp_RunLines(TJsonData &AJsonData);
    Q_INVOKABLE void rp_UpdateProgress(TJsonData &AJsonData);
    Q_INVOKABLE void rp_UpdateDone(TJsonData &AJsonData);
    Q_INVOKABLE void rp_BoardError(TJsonData &AJsonData);
    // A stop that Ctrl-C did not end goes on in steps; the page shows each.
    Q_INVOKABLE void rp_StopStep(TJsonData &AJsonData);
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

signals:
    // The board's state changed: connected, lost, failed, introduced, or the ports changed.
    void BoardStateChanged(const TBoardState &AState);

private:
    // Stops the running program and writes "turnoff_pins()" when the board started within
    // the boot window after the port opened or a reboot was asked.
    void do_BoardStarted();
    void do_BoardStateChanged();
    // True when a board is connected; otherwise tells the page that AAction needs one.
    bool do_NeedBoard(const char *AAction);

    TfmMainOfVemtoCode &FWindow;
    TBoardState FBoardState;
    TLineByLine FLineByLine;
    uint32_t FTickAfterBoot = 0;
    TTickSource FTickSource;
    QTimer *FtmPorts = nullptr;
    QTimer *FtmReplug = nullptr;
    // The connected board's port as the system described it, and the lost one awaited back.
    IPortInventory::TPortInfo FConnectedPort;
    std::optional<IPortInventory::TPortInfo> FLostPort;
    bool FReconnecting = false;
    std::chrono::steady_clock::time_point FNextReplugTry;
};
