#include <benchmark/benchmark.h>

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <atomic>
#include <memory>

#include "core/Disk.h"
#include "core/JavaScript.h"
#include "web/AppBridge.h"
#include "web/WebNavigation.h"

namespace {

// A page that answers App calls as the browser frame's page does.
class TBenchPage : public QWebEnginePage
{
public:
    explicit TBenchPage(QWebEngineProfile *AProfile) : QWebEnginePage(AProfile) {}

protected:
    bool javaScriptPrompt(const QUrl &ASecurityOrigin, const QString &AMessage, const QString &ADefaultValue,
                          QString *AResult) override
    {
        return HandleAppPrompt(url(), ASecurityOrigin, AMessage, AResult)
               || QWebEnginePage::javaScriptPrompt(ASecurityOrigin, AMessage, ADefaultValue, AResult);
    }
};

// One page with the App script, loaded once for every benchmark of this file.
struct TBenchHost {
    TBenchHost()
    {
        Profile = std::make_unique<QWebEngineProfile>();
        InstallAppBridge(*Profile);
        Page = std::make_unique<TBenchPage>(Profile.get());
        QEventLoop Loop;
        QObject::connect(Page.get(), &QWebEnginePage::loadFinished, &Loop, &QEventLoop::quit);
        // App answers lesson pages only: the page stands in the program folder.
        Page->setHtml("<html><body>bench</body></html>",
                      QUrl::fromLocalFile(QString::fromStdString(GetExecPath() + "bench.html")));
        Loop.exec();
    }

    // Runs AScript in the page and waits for it to finish.
    void Run(const QString &AScript)
    {
        QEventLoop Loop;
        Page->runJavaScript(AScript, [&Loop](const QVariant &) { Loop.quit(); });
        Loop.exec();
    }

    std::unique_ptr<QWebEngineProfile> Profile;
    std::unique_ptr<TBenchPage> Page;
};

TBenchHost &Host()
{
    static TBenchHost Instance;
    return Instance;
}

constexpr int CallsPerRun = 200;

void RunCalls(benchmark::State &AState, const QString &ACall)
{
    std::atomic<long> Sent{0};
    TJavaScript::Obj().SetReceiver([&Sent](const std::string &) { ++Sent; });
    const QString Script =
        "(function () { for (var i = 0; i < " + QString::number(CallsPerRun) + "; i++) " + ACall + "; })()";
    for (auto _ : AState)
        Host().Run(Script);
    TJavaScript::Obj().SetReceiver(nullptr);
    AState.counters["calls_per_s"] =
        benchmark::Counter(double(AState.iterations()) * CallsPerRun, benchmark::Counter::kIsRate);
    AState.counters["messages"] = double(Sent.load());
}

void BM_AppVersionFromPage(benchmark::State &AState)
{
    RunCalls(AState, "App.version()");
}

void BM_AppRunCodeOf20LinesFromPage(benchmark::State &AState)
{
    QString Program;
    for (int Line = 0; Line < 20; ++Line)
        Program += "print('line " + QString::number(Line) + "')\n";
    const QByteArray Literal = QJsonDocument(QJsonArray{Program}).toJson(QJsonDocument::Compact);
    RunCalls(AState, "App.run_code(" + QString::fromUtf8(Literal.mid(1).chopped(1)) + ")");
}

// What every App call pays to learn whether its page may use App: a local lesson page, whose
// file is looked up once its symbolic links are followed, and a page of another origin.
void BM_TrustCheckOfACall(benchmark::State &AState)
{
    const bool Local = AState.range(0) == 1;
    const QUrl Page = Local ? QUrl::fromLocalFile(QString::fromStdString(GetExecPath() + "bench.html"))
                            : QUrl("http://127.0.0.1:8080/page.html");
    const QUrl Origin(Local ? "file:///" : "http://127.0.0.1:8080/");
    for (auto _ : AState)
        benchmark::DoNotOptimize(IsTrustedCaller(Page, Origin));
}

} // namespace

BENCHMARK(BM_TrustCheckOfACall)->Arg(1)->Arg(0);
BENCHMARK(BM_AppVersionFromPage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AppRunCodeOf20LinesFromPage)->Unit(benchmark::kMillisecond)->UseRealTime();
