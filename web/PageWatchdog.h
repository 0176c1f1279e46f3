#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QUrl>

class QTimer;
class QWebEnginePage;

// Watches that a page's script gives its thread back: a page whose script runs on and on (a
// lesson with `while (true) {}`) would hold its browser for good, so that not even another
// address loads. Every second the page is asked a trivial question; when no answer has come for
// a few seconds, its renderer is ended, and Hung is emitted once the browser has seen it end.
// Loads, a renderer that changes and the page's own boxes (alert, confirm and the App calls,
// which wait for the program on purpose) start the count again.
class TPageWatchdog : public QObject
{
    Q_OBJECT

public:
    static constexpr int AskIntervalMs = 1000;
    static constexpr int DefaultHangTimeOutMs = 5000;

    explicit TPageWatchdog(QWebEnginePage &APage);

    int HangTimeOutMs() const { return FHangTimeOutMs; }
    void SetHangTimeOutMs(int AValue) { FHangTimeOutMs = AValue; }

    // While a hold lives, the page is waiting for the program, not hung.
    class THold
    {
    public:
        explicit THold(TPageWatchdog &AWatchdog);
        ~THold();
        THold(const THold &) = delete;
        THold &operator=(const THold &) = delete;

    private:
        TPageWatchdog &FWatchdog;
    };

signals:
    // The page at AUrl stopped answering and its renderer was ended.
    void Hung(const QUrl &AUrl);

private:
    void on_Tick();
    // Forgets the question out, so that only a later one is waited for.
    void do_Restart();

    QWebEnginePage &FPage;
    QTimer *FTimer;
    QElapsedTimer FAsked;
    int FGeneration = 0;
    int FHolds = 0;
    int FHangTimeOutMs = DefaultHangTimeOutMs;
    // The address of the page whose renderer was ended, until the browser has seen it end.
    QUrl FEnded;
};
