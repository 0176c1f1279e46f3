#include "web/PageWatchdog.h"

#include <QPointer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <utility>

#include "platform/SystemProcess.h"
#include "support/DebugTools.h"

TPageWatchdog::TPageWatchdog(QWebEnginePage &APage) : QObject(&APage), FPage(APage), FTimer(new QTimer(this))
{
    connect(FTimer, &QTimer::timeout, this, &TPageWatchdog::on_Tick);
    FTimer->start(AskIntervalMs);
    connect(&APage, &QWebEnginePage::loadStarted, this, &TPageWatchdog::do_Restart);
    connect(&APage, &QWebEnginePage::urlChanged, this, &TPageWatchdog::do_Restart);
    connect(&APage, &QWebEnginePage::loadFinished, this, &TPageWatchdog::do_Restart);
    connect(&APage, &QWebEnginePage::renderProcessPidChanged, this, &TPageWatchdog::do_Restart);
    // What follows a hang waits for the browser to have seen its renderer end (a page loaded
    // while the browser still counts on that renderer loses its boxes and App calls), and runs
    // after this signal's handlers, from which the browser takes no new load.
    connect(&APage, &QWebEnginePage::renderProcessTerminated, this, [this] {
        do_Restart();
        if (!FEnded.isEmpty())
            QMetaObject::invokeMethod(
                this, [this] { emit Hung(std::exchange(FEnded, QUrl())); }, Qt::QueuedConnection);
    });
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
    if (FHolds > 0 || !FEnded.isEmpty() || FPage.renderProcessPid() <= 0)
        return;
    if (!FAsked.isValid()) {
        FAsked.start();
        const QPointer<TPageWatchdog> Self(this);
        FPage.runJavaScript("0", QWebEngineScript::ApplicationWorld,
                            [Self, Generation = FGeneration](const QVariant &) {
                                if (Self && Generation == Self->FGeneration)
                                    Self->FAsked.invalidate();
                            });
        return;
    }
    if (FAsked.elapsed() < FHangTimeOutMs)
        return;
    FEnded = FPage.url();
    DebugOutput("TPageWatchdog - the page did not answer for " + std::to_string(FAsked.elapsed() / 1000)
                + " s and was stopped: " + FEnded.toString().toStdString());
    do_Restart();
    EndProcess(FPage.renderProcessPid());
}
