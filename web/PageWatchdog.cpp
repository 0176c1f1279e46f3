#include "web/PageWatchdog.h"

#include <QPointer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include "platform/SystemProcess.h"
#include "support/DebugTools.h"

TPageWatchdog::TPageWatchdog(QWebEnginePage &APage)
    : QObject(&APage), FPage(APage), FTimer(new QTimer(this))
{
    connect(FTimer, &QTimer::timeout, this, &TPageWatchdog::on_Tick);
    FTimer->start(AskIntervalMs);
    connect(&APage, &QWebEnginePage::loadStarted, this, &TPageWatchdog::do_Restart);
    connect(&APage, &QWebEnginePage::urlChanged, this, &TPageWatchdog::do_Restart);
    connect(&APage, &QWebEnginePage::loadFinished, this, &TPageWatchdog::do_Restart);
    connect(&APage, &QWebEnginePage::renderProcessPidChanged, this, &TPageWatchdog::do_Restart);
    connect(&APage, &QWebEnginePage::renderProcessTerminated, this, &TPageWatchdog::do_Restart);
}

TPageWatchdog::THold::THold(TPageWatchdog &AWatchdog) : FWatchdog(AWatchdog)
{
    FWatchdog.FHolds++;
    FWatchdog.do_Restart();
}

TPageWatchdog::THold::~THold()
{
    FWatchdog.FHolds--;
    FWatchdog.do_Restart();
}

void TPageWatchdog::do_Restart()
{
    FGeneration++;
    FAsked.invalidate();
}

void TPageWatchdog::on_Tick()
{
    if (FHolds > 0 || FPage.renderProcessPid() <= 0)
        return;
    if (!FAsked.isValid()) {
        FAsked.start();
        const QPointer<TPageWatchdog> Self(this);
        FPage.runJavaScript("0", QWebEngineScript::ApplicationWorld, [Self, Generation = FGeneration](const QVariant &) {
            if (Self && Generation == Self->FGeneration)
                Self->FAsked.invalidate();
        });
        return;
    }
    if (FAsked.elapsed() < FHangTimeOutMs)
        return;
    const QUrl Url = FPage.url();
    DebugOutput("TPageWatchdog - the page did not answer for " + std::to_string(FAsked.elapsed() / 1000)
                + " s and was stopped: " + Url.toString().toStdString());
    do_Restart();
    EndProcess(FPage.renderProcessPid());
    emit Hung(Url);
}
