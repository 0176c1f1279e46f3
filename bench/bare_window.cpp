// A bare Qt WebEngine window that loads one page, the yardstick of the program's start-up: it
// prints the milliseconds from its start to its first paint and to the page loaded, then ends.
// Usage: vemto_bare_window FILE_OR_URL
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <QUrl>
#include <QWebEngineView>
#include <cstdio>

namespace {

// Notes the first paint of the view's window.
class TPaintWatch : public QObject
{
public:
    explicit TPaintWatch(const QElapsedTimer &AClock) : FClock(AClock) {}

protected:
    bool eventFilter(QObject *AObject, QEvent *AEvent) override
    {
        if (AEvent->type() == QEvent::Paint && !FPainted) {
            FPainted = true;
            std::printf("first paint %lld ms\n", static_cast<long long>(FClock.elapsed()));
            std::fflush(stdout);
        }
        return QObject::eventFilter(AObject, AEvent);
    }

private:
    const QElapsedTimer &FClock;
    bool FPainted = false;
};

} // namespace

int main(int argc, char *argv[])
{
    QElapsedTimer Clock;
    Clock.start();
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE_OR_URL\n", argv[0]);
        return 2;
    }
    QApplication Application(argc, argv);
    const QUrl Address = QUrl::fromUserInput(QString::fromLocal8Bit(argv[1]));
    QWebEngineView View;
    TPaintWatch Watch(Clock);
    View.installEventFilter(&Watch);
    QObject::connect(&View, &QWebEngineView::loadFinished, [&](bool AOk) {
        std::printf("page loaded %lld ms%s\n", static_cast<long long>(Clock.elapsed()), AOk ? "" : " (failed)");
        std::fflush(stdout);
        QTimer::singleShot(0, &Application, &QApplication::quit);
    });
    View.resize(1024, 768);
    View.show();
    View.load(Address);
    return Application.exec();
}
