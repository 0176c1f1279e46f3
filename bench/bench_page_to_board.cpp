/*
 * Measures, in a running main window with a simulated board, the time from a page script calling
 * App.run_code to the program's first output line appearing in the terminal widget. JsString turns
 * C++ text into a JavaScript string literal. RunPageScript runs a script in the window's page and
 * blocks until it answers. TerminalShows searches the terminal's memo for text. The benchmark
 * first points the temporary and data folders at a temporary directory and replaces the shell-open
 * handler with a no-op. It then waits for the page and the serial connection, times each run, and
 * restores everything at the end.
 */
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <memory>
#include <string>

#include "app/MainWindow/fmMainOfVemtoCode.h"
#include "board/Serial.h"
#include "common/BoardSimulator.h"
#include "common/Wait.h"
#include "core/Sys.h"
#include "skin/ShellOpen.h"
#include "terminal/frTerminal.h"
#include "web/WebPage.h"
#include "web/frWeb.h"

namespace {

// Bound in milliseconds for every wait here: page readiness, each script answer, the serial
// connection and each run's output.
constexpr int TimeOutMs = 30000;

QString JsString(const std::string &AText)
{
    // Wrapping the text in a one-element JSON array lets QJsonDocument do the escaping; for the
    // input a"b the compact array is ["a\"b"], and dropping its first and last byte leaves the
    // literal "a\"b".
    const QByteArray Array = QJsonDocument(QJsonArray{QString::fromStdString(AText)}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(Array.mid(1).chopped(1));
}

QVariant RunPageScript(TfmMainOfVemtoCode &AWindow, const QString &AScript)
{
    // Shared pointers keep the flag and value alive for the callback even if WaitUntil has already
    // timed out and this function returned.
    auto Done = std::make_shared<bool>(false);
    auto Value = std::make_shared<QVariant>();
    AWindow.frWeb().Page()->runJavaScript(AScript, [Done, Value](const QVariant &AValue) {
        *Value = AValue;
        *Done = true;
    });
    // On timeout Value is still a default, invalid QVariant, and that is what is returned.
    WaitUntil([Done] { return *Done; }, TimeOutMs);
    return *Value;
}

bool TerminalShows(const TfmMainOfVemtoCode &AWindow, const QString &AText)
{
    // The memo is found by object name; if it is missing, the check is false.
    const auto *Memo = AWindow.frTerminal().findChild<QPlainTextEdit *>("Memo");
    return Memo && Memo->toPlainText().contains(AText);
}

// From App.run_code in a page of the main window to the program's first printed line in the
// terminal, with the simulated board paced at 115200 baud: the path a student waits on.
void BM_PageRunCodeToTerminal(benchmark::State &AState)
{
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QTemporaryDir Temp;
    // The previous values are saved so they can be put back once the window and board are gone.
    const QByteArray OldTemp = qgetenv("TMPDIR");
    const QByteArray OldData = qgetenv("XDG_DATA_HOME");
    const QByteArray OldProgram = qgetenv("VEMTO_PROGRAM_DIR");
    qputenv("TMPDIR", Temp.path().toUtf8());
    qputenv("XDG_DATA_HOME", Temp.path().toUtf8());
    qputenv("VEMTO_PROGRAM_DIR", VEMTO_PROGRAM_DIR "/");
    // The no-op handler stops the window from opening anything in the shell during the run; the
    // previous handler is restored at the end.
    const TShellOpenHandler OldShellOpen =
        SetShellOpenHandler([](const std::string &, const std::vector<std::string> &, const std::string &) {});
    {
        TBoardSimulator::TOptions Options;
        Options.PaceBaud = 115200;
        TBoardSimulator Board(Options);
        auto Window = std::make_unique<TfmMainOfVemtoCode>();
        Window->show();
        const bool Ready =
            Board.Start()
            && WaitUntil(
                [&] {
                    // Ready requires a page loaded from a local file, a complete document and
                    // App.run_code defined; typeof then yields the string "function".
                    return Window->frWeb().Page() && Window->frWeb().Page()->url().isLocalFile()
                           && RunPageScript(*Window, "document.readyState === 'complete' && typeof App.run_code")
                                      .toString()
                                  == "function";
                },
                TimeOutMs);
        // The port name goes into a page command with each '/' turned into '\'; the C++ literal
        // "\\\\" becomes the JS literal '\\', which is one backslash.
        if (Ready)
            RunPageScript(*Window, "App.run_cmd('Code=VemtoCodeConnect/Port=' + " + JsString(Board.PortName())
                                       + ".split('/').join('\\\\'))");
        // A failed simulator start, page or connection skips the benchmark with the simulator's
        // error text.
        if (!Ready || !WaitUntil([] { return TSerial::Obj().Connected(); }, TimeOutMs)) {
            AState.SkipWithError(("no board or page: " + Board.ErrorText()).c_str());
        } else {
            int Run = 0;
            for (auto _ : AState) {
                Window->frTerminal().Clear();
                // Each run's marker is its first printed line (i is 0), for example "run 2 0".
                // Because the number changes, earlier output can never satisfy the wait.
                const std::string Marker = "run " + std::to_string(++Run) + " 0";
                // The output is printed from parts, so the echoed program never matches it.
                const std::string Source = "for i in range(3):\n    print('ru' + 'n', " + std::to_string(Run) + ", i)";
                QElapsedTimer Timer;
                Timer.start();
                RunPageScript(*Window, "App.run_code(" + JsString(Source) + ")");
                const bool Shown =
                    WaitUntil([&] { return TerminalShows(*Window, QString::fromStdString(Marker)); }, TimeOutMs);
                // The elapsed time is recorded before checking Shown, so a timed-out iteration
                // still reports a value.
                AState.SetIterationTime(static_cast<double>(Timer.nsecsElapsed()) / 1e9);
                if (!Shown) {
                    AState.SkipWithError("the output did not reach the terminal");
                    break;
                }
            }
        }
        // The serial link is closed while the simulator and window still exist, before the block
        // destroys them.
        TSerial::Obj().Close();
    }
    SetShellOpenHandler(OldShellOpen);
    qputenv("TMPDIR", OldTemp);
    qputenv("XDG_DATA_HOME", OldData);
    qputenv("VEMTO_PROGRAM_DIR", OldProgram);
}

// Eight manually timed iterations, reported in milliseconds.
BENCHMARK(BM_PageRunCodeToTerminal)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

} // namespace
