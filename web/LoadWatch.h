#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <string>

class QTimer;
class QWebEngineLoadingInfo;
class QWebEnginePage;

// Watches the loads of a window's page: a load that fails, or that has not finished when the
// time-out is up (a content server that never answers), is stopped and the page says so in the
// interface language with the address, instead of staying blank or showing the browser's own
// error text.
class TLoadWatch : public QObject
{
    Q_OBJECT

public:
    static constexpr int DefaultTimeOutMs = 20000;

    explicit TLoadWatch(QObject *AParent = nullptr);

    // Watches APage from now on, and no page it watched before.
    void Watch(QWebEnginePage &APage);
    int TimeOutMs() const { return FTimeOutMs; }
    void SetTimeOutMs(int AValue) { FTimeOutMs = AValue; }
    // The address whose load failed or timed out last; empty when none did.
    const QUrl &FailedUrl() const { return FFailedUrl; }

    // The page shown instead of one that could not be loaded.
    static QString ProblemPage(const QString &AMessage, const QUrl &AUrl);

private:
    void on_LoadingChanged(const QWebEngineLoadingInfo &AInfo);
    void on_Timer();
    void do_ShowProblem(const std::string &AMessage, const QUrl &AUrl);

    QPointer<QWebEnginePage> FPage;
    QTimer *FTimer = nullptr;
    int FTimeOutMs = DefaultTimeOutMs;
    QUrl FLoading;
    QUrl FFailedUrl;
};
