#pragma once

#include <QObject>
#include <memory>

#include "app/MainWindow/MainBoardCommands.h"
#include "app/MainWindow/RateLimit.h"
#include "core/JsonData.h"

class TfmMainOfVemtoCode;
class TUDPSocket;

// The main window's page side: the hub's commands from pages that move the lesson browser,
// show the system's messages, sign out, send UDP datagrams, open the block game and start the
// outside helper programs (help, download, driver).
class TMainPageCommands : public QObject
{
    Q_OBJECT
public:
    explicit TMainPageCommands(TfmMainOfVemtoCode &AWindow);
    ~TMainPageCommands() override;

    Q_INVOKABLE void rp_SetAccount(TJsonData &AJsonData);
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

    // Datagrams pages may send in a second; more are dropped.
    static constexpr int UDPPerSecond = 100;
    // The clock the UDP limit counts seconds by (the system's tick; tests hold their own).
    void SetTickSource(TMainBoardCommands::TTickSource ASource);

private:
    TfmMainOfVemtoCode &FWindow;
    std::unique_ptr<TUDPSocket> FUDPSocket;
    TRateLimit FUDPLimit{UDPPerSecond};
    TMainBoardCommands::TTickSource FTickSource;
};
