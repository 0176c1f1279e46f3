#pragma once

#include <QPointer>
#include <string>

#include "skin/MultiLanguageForm.h"

class QTimer;
class QWebEngineView;
class TLoadWatch;
class TWebPage;

// The simulation window: a small always-on-top window beside the main window with a picture of
// the board that follows the student's program. Its browser is made when the window is shown
// and goes when it closes, so a closed simulation costs nothing; the board's library reaches
// the page through the board's "RunJS" events.
class TfmSimulation : public TMultiLanguageForm
{
    Q_OBJECT

public:
    static constexpr int StartDelayMs = 200;

    // ACenter is the window the simulation is centred on whenever it is shown.
    explicit TfmSimulation(QWidget *ACenter = nullptr);
    ~TfmSimulation() override;

    // The address of a page of the common folder's "simulation" folder; empty for a name that
    // is not a plain folder name (".." or a path).
    static std::string PageAddress(const std::string &APage);

    // The browser; nullptr while the window has none.
    QWebEngineView *Chromium() const { return FChromium; }
    QWidget *CEFWindowParent() const { return FCEFWindowParent; }
    const std::string &PageURL() const { return FPageURL; }
    QTimer &tmStart() const { return *FtmStart; }
    TLoadWatch &LoadWatch() const { return *FLoadWatch; }

    Q_INVOKABLE void rp_ShowSimulation(TJsonData &AJsonData);
    Q_INVOKABLE void rp_SystemRunJS(TJsonData &AJsonData);
    Q_INVOKABLE void rp_BoardCall(TJsonData &AJsonData);
    Q_INVOKABLE void rp_Terminate(TJsonData &AJsonData);
    Q_INVOKABLE void rp_SetCountry(TJsonData &AJsonData);
    Q_INVOKABLE void rp_ViewIsReady(TJsonData &AJsonData);

protected:
    void showEvent(QShowEvent *AEvent) override;
    void closeEvent(QCloseEvent *AEvent) override;

private:
    void do_CreateBrowser();
    void do_DestroyBrowser();
    void do_SetCaption();
    void tmStartTimer();

    QPointer<QWidget> FCenter;
    QWidget *FCEFWindowParent = nullptr;
    QWebEngineView *FChromium = nullptr;
    TWebPage *FPage = nullptr;
    std::string FPageURL;
    QTimer *FtmStart = nullptr;
    TLoadWatch *FLoadWatch = nullptr;
};
