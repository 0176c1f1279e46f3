/*
 * Guards the loads of one page with a single-shot timer. A load start arms the timer and a success
 * or stop disarms it. A failure, or a time-out that first stops the load, replaces the page with a
 * small HTML page showing a localized message and the address. Watch attaches the page, and
 * switching to another page drops all of the previous page's connections to this object.
 */
#include "web/LoadWatch.h"

#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>

#include "core/MultiLanguage.h"
#include "support/DebugTools.h"

namespace {

// The browser reports a load it gave up for a newer one as failed; that is no problem.
constexpr int AbortedError = -3;

} // namespace

TLoadWatch::TLoadWatch(QObject *AParent) : QObject(AParent), FTimer(new QTimer(this))
{
    // Single-shot, so each load start gives one time-out at most; a newer start rearms it.
    FTimer->setSingleShot(true);
    connect(FTimer, &QTimer::timeout, this, &TLoadWatch::on_Timer);
}

void TLoadWatch::Watch(QWebEnginePage &APage)
{
    // This drops every connection from the old page to this watcher, and stopping the timer keeps
    // a pending time-out of the old page from firing against the new one.
    if (FPage)
        FPage->disconnect(this);
    FTimer->stop();
    FPage = &APage;
    connect(&APage, &QWebEnginePage::loadingChanged, this, &TLoadWatch::on_LoadingChanged);
}

QString TLoadWatch::ProblemPage(const QString &AMessage, const QUrl &AUrl)
{
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + AMessage.toHtmlEscaped()
           + "</title></head><body style=\"font: 18px 'Nanum Gothic', sans-serif; margin: 40px;"
             " color: #333\"><p style=\"font-weight: bold\">"
           + AMessage.toHtmlEscaped() + "</p><p style=\"color: #777; word-break: break-all\">"
           + AUrl.toDisplayString().toHtmlEscaped() + "</p></body></html>";
}

void TLoadWatch::on_LoadingChanged(const QWebEngineLoadingInfo &AInfo)
{
    // The problem page itself is loaded from memory and never watched.
    if (AInfo.url().scheme() == "data")
        return;
    switch (AInfo.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        // FLoading keeps the latest address, so a time-out reports the load that is actually
        // pending.
        FLoading = AInfo.url();
        FTimer->start(FTimeOutMs);
        break;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        FTimer->stop();
        break;
    case QWebEngineLoadingInfo::LoadFailedStatus:
        FTimer->stop();
        if (AInfo.errorCode() != AbortedError) {
            DebugOutput("TLoadWatch - " + AInfo.errorString().toStdString() + " ("
                        + AInfo.url().toString().toStdString() + ")");
            do_ShowProblem(GetLanguageString("PageNotLoaded"), AInfo.url());
        }
        break;
    }
}

void TLoadWatch::on_Timer()
{
    // FPage is a QPointer, so it is null once the watched page has been destroyed.
    if (!FPage)
        return;
    DebugOutput("TLoadWatch - no answer in time (" + FLoading.toString().toStdString() + ")");
    // The hanging load is stopped before the problem page replaces it.
    FPage->triggerAction(QWebEnginePage::Stop);
    do_ShowProblem(GetLanguageString("PageTimedOut"), FLoading);
}

void TLoadWatch::do_ShowProblem(const std::string &AMessage, const QUrl &AUrl)
{
    // The failed address is recorded even when the page is already gone.
    FFailedUrl = AUrl;
    if (FPage)
        FPage->setHtml(ProblemPage(QString::fromStdString(AMessage), AUrl));
}
