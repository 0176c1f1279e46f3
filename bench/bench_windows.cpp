/*
 * Benchmarks the program's web-based windows. It measures how fast the editor page shows a long
 * file, and how quickly a typed key is painted, a completion list appears or a syntax error is
 * marked. It also measures how much memory the secondary windows add while hidden. UseBenchProgram
 * sets up the folders, parameters, settings and language strings once per process, and every
 * benchmark calls it first. The editor benchmarks pass the file name and text through
 * TNamedShareMemory entries before sp_ShowEditor and wait on the page title. Latencies are
 * measured inside the page by JavaScript listeners and read back through Run; memory is summed
 * from /proc proportional set sizes.
 */
#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <memory>
#include <set>
#include <string>

#include "common/Wait.h"
#include "core/Core.h"
#include "core/Globals.h"
#include "core/MultiLanguage.h"
#include "core/Para.h"
#include "support/NamedShareMemory.h"
#include "web/WebPage.h"
#include "web/fmEditor.h"
#include "web/fmMessage.h"
#include "web/fmSVG.h"
#include "web/fmSimulation.h"
#include "web/fmWeb.h"
#include "web/frWeb.h"

namespace {

// Limit in milliseconds for every wait on a page or script.
constexpr int PageTimeOutMs = 60000;
// A multiple of five, since each step of LongProgram's loop writes five lines: 1,000 steps give
// 5,000 lines.
constexpr int ProgramLines = 5000;

// The program folder of the build with local content, and a data folder of the run's own.
struct TBenchProgram {
    // Members are constructed before this body runs, so Data's path already exists when
    // XDG_DATA_HOME is set.
    TBenchProgram()
    {
        qputenv("VEMTO_PROGRAM_DIR", VEMTO_PROGRAM_DIR "/");
        qputenv("XDG_DATA_HOME", Data.path().toUtf8());
        // The environment is set first, then the parameters, and only then are settings and
        // language strings loaded.
        TPara::Obj().Assign({"VemtoCode", "Select", "English", "-Local"});
        LoadSettings();
        LoadLanguageStrings();
    }
    QTemporaryDir Data;
};

void UseBenchProgram()
{
    // A function-local static: the first call builds it, later calls reuse it, and it lives, with
    // its temporary data folder, until the process exits.
    static TBenchProgram Program;
}

QVariant Run(QWebEnginePage &APage, const QString &AScript)
{
    // std::optional tells a null answer apart from no answer yet; the shared pointer keeps it
    // alive for a callback that arrives after a timeout.
    auto Answer = std::make_shared<std::optional<QVariant>>();
    APage.runJavaScript(AScript, [Answer](const QVariant &AValue) { *Answer = AValue; });
    WaitUntil([&] { return Answer->has_value(); }, PageTimeOutMs);
    // Returns an invalid QVariant if the page did not answer within PageTimeOutMs.
    return Answer->value_or(QVariant());
}

// A student's long program: loops, strings, comments and Korean, 5,000 lines.
std::string LongProgram()
{
    std::string Text;
    for (int Line = 0; Line < ProgramLines; Line += 5) {
        const std::string N = std::to_string(Line);
        Text += "# 반복 " + N + "\n";
        Text += "for i in range(" + N + "):\n";
        Text += "    if i % 3 == 0:\n";
        Text += "        print(\"값:\", i, 'abc # 문자열')\n";
        Text += "    led(2, i % 2)\n";
    }
    return Text;
}

// ShowEditor with a 5,000-line file, until the page shows it under its name.
void BM_EditorShowsLongFile(benchmark::State &AState)
{
    UseBenchProgram();
    // Both entries are written before the editor exists and before sp_ShowEditor is called.
    TNamedShareMemory::Write("editor.filename", "long.py");
    TNamedShareMemory::Write("editor.text", LongProgram());
    TfmEditor Editor;
    for (auto _ : AState) {
        QElapsedTimer Clock;
        Clock.start();
        TCore::Obj().View().sp_ShowEditor();
        // The title "long.py - Editor" is the sign that the page shows the file under its name.
        const bool Ready =
            WaitUntil([&] { return Editor.frWeb().Page() && Editor.frWeb().Page()->title() == "long.py - Editor"; },
                      PageTimeOutMs);
        // The time is recorded before the check, so a failed iteration still reports a value.
        AState.SetIterationTime(Clock.nsecsElapsed() / 1e9);
        if (!Ready) {
            AState.SkipWithError(
                ("the editor page did not show the file: " + Editor.frWeb().Page()->title().toStdString()).c_str());
            break;
        }
        // Loading about:blank and waiting for the title to change ensures that the next
        // iteration's ready check cannot pass at once on the old page.
        Editor.frWeb().Page()->load(QUrl("about:blank"));
        WaitUntil([&] { return Editor.frWeb().Page()->title() != "long.py - Editor"; }, PageTimeOutMs);
    }
    AState.counters["lines"] = ProgramLines;
}
BENCHMARK(BM_EditorShowsLongFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// A key typed into the 5,000-line file, from the page's key event to the next frame painted
// after the text changed, as the page measures it.
void BM_EditorKeyToPaint(benchmark::State &AState)
{
    UseBenchProgram();
    TNamedShareMemory::Write("editor.filename", "long.py");
    TNamedShareMemory::Write("editor.text", LongProgram());
    TfmEditor Editor;
    TCore::Obj().View().sp_ShowEditor();
    if (!WaitUntil([&] { return Editor.frWeb().Page() && Editor.frWeb().Page()->title() == "long.py - Editor"; },
                   PageTimeOutMs)) {
        AState.SkipWithError("the editor page did not show the file");
        return;
    }
    QWebEnginePage &Page = *Editor.frWeb().Page();
    // The capture-phase listener starts a clock at keydown and logs the elapsed milliseconds into
    // window.keyToPaint after the next animation frame and a zero-delay timeout. This happens once
    // per key.
    Run(Page, "window.keyToPaint = [];"
              "document.addEventListener('keydown', () => {"
              "  const start = performance.now();"
              "  requestAnimationFrame(() => setTimeout(() =>"
              "    window.keyToPaint.push(performance.now() - start), 0));"
              "}, true);"
              "document.querySelector('.cm-content').focus();"
              "window.scrollTo(0, 0);");
    // Keys are sent to the web view's focus proxy, the widget that passes input to the page.
    QWidget *Input = Editor.frWeb().Chromium()->focusProxy();
    int Typed = 0;
    for (auto _ : AState) {
        QTest::keyClick(Input, Qt::Key_X);
        ++Typed;
        // Typed counts the keys sent, so the wait ends when the page has logged one entry per key;
        // each poll is itself a blocking Run.
        if (!WaitUntil([&] { return Run(Page, "window.keyToPaint.length").toInt() >= Typed; }, PageTimeOutMs)) {
            AState.SkipWithError("the key did not reach the page");
            break;
        }
        // The page reports milliseconds, while manual time takes seconds, hence the division by
        // 1000.
        AState.SetIterationTime(Run(Page, "window.keyToPaint[window.keyToPaint.length - 1]").toDouble() / 1000);
    }
    AState.counters["lines"] = ProgramLines;
}
BENCHMARK(BM_EditorKeyToPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

// The editor showing a student's 300-line program, the cursor on a new line at its end and the
// page timing what follows a key: APushScript is called with the milliseconds from the key
// that the page counts from.
constexpr int AssistLines = 300;

std::unique_ptr<TfmEditor> EditorWithProgram(benchmark::State &AState)
{
    UseBenchProgram();
    // After the import line come 100 loops of three lines (Line takes 1, 4, … 298), giving 301
    // lines.
    std::string Text = "import machine\n";
    for (int Line = 1; Line < AssistLines; Line += 3) {
        const std::string N = std::to_string(Line);
        Text += "for i in range(" + N + "):\n    if i % 3 == 0:\n        print(\"값:\", i)\n";
    }
    TNamedShareMemory::Write("editor.filename", "assist.py");
    TNamedShareMemory::Write("editor.text", Text);
    auto Editor = std::make_unique<TfmEditor>();
    TCore::Obj().View().sp_ShowEditor();
    if (!WaitUntil([&] { return Editor->frWeb().Page() && Editor->frWeb().Page()->title() == "assist.py - Editor"; },
                   PageTimeOutMs)) {
        AState.SkipWithError("the editor page did not show the file");
        // Returns null after marking the benchmark skipped, so callers return at once.
        return nullptr;
    }
    Run(*Editor->frWeb().Page(), "document.querySelector('.cm-content').focus();");
    QWidget *Input = Editor->frWeb().Chromium()->focusProxy();
    // Ctrl+End moves to the end of the text and Return opens an empty line there, where the
    // benchmarks type.
    QTest::keyClick(Input, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(Input, Qt::Key_Return);
    return Editor;
}

// From the key "." after a module's name to the completion list of its members on screen.
void BM_EditorKeyToCompletion(benchmark::State &AState)
{
    std::unique_ptr<TfmEditor> Editor = EditorWithProgram(AState);
    if (!Editor)
        return;
    QWebEnginePage &Page = *Editor->frWeb().Page();
    // The clock starts only at a '.' keydown. The observer records once when an autocomplete item
    // appears, then clears keyAt, so later DOM changes are ignored until the next '.'.
    Run(Page,
        "window.timings = []; let keyAt = 0;"
        "document.addEventListener('keydown', (event) => { if (event.key === '.') keyAt = performance.now(); }, true);"
        "new MutationObserver(() => {"
        "  if (keyAt && document.querySelector('.cm-tooltip-autocomplete li')) {"
        "    window.timings.push(performance.now() - keyAt); keyAt = 0; }"
        "}).observe(document.body, { childList: true, subtree: true });");
    QWidget *Input = Editor->frWeb().Chromium()->focusProxy();
    int Shown = 0;
    for (auto _ : AState) {
        QTest::keyClicks(Input, "machine.");
        ++Shown;
        if (!WaitUntil([&] { return Run(Page, "window.timings.length").toInt() >= Shown; }, PageTimeOutMs)) {
            AState.SkipWithError("no completion list came");
            break;
        }
        AState.SetIterationTime(Run(Page, "window.timings[window.timings.length - 1]").toDouble() / 1000);
        QTest::keyClick(Input, Qt::Key_Escape);
        // Escape closes the list, and eight backspaces remove the eight typed characters of
        // "machine.", leaving the line empty for the next iteration.
        for (int Key = 0; Key < 8; ++Key)
            QTest::keyClick(Input, Qt::Key_Backspace);
    }
    AState.counters["lines"] = AssistLines;
}
BENCHMARK(BM_EditorKeyToCompletion)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// From the last key of a line that does not compile to the syntax mark on it; the mark goes
// again once the line is taken back.
void BM_EditorKeyToSyntaxMark(benchmark::State &AState)
{
    std::unique_ptr<TfmEditor> Editor = EditorWithProgram(AState);
    if (!Editor)
        return;
    QWebEnginePage &Page = *Editor->frWeb().Page();
    // Every keydown restarts the clock, so the time runs from the last key of the wrong line.
    // window.armed is set just before typing, so only a mark that follows it is recorded.
    Run(Page, "window.timings = []; window.armed = false; let keyAt = 0;"
              "document.addEventListener('keydown', () => { keyAt = performance.now(); }, true);"
              "new MutationObserver(() => {"
              "  if (window.armed && document.querySelector('.cm-lintRange-error')) {"
              "    window.timings.push(performance.now() - keyAt); window.armed = false; }"
              "}).observe(document.body, { childList: true, subtree: true });");
    QWidget *Input = Editor->frWeb().Chromium()->focusProxy();
    // The line ends in an operator with no operand, so it does not parse.
    const QString Wrong = "x = 1 +";
    int Marked = 0;
    for (auto _ : AState) {
        Run(Page, "window.armed = true;");
        QTest::keyClicks(Input, Wrong);
        ++Marked;
        if (!WaitUntil([&] { return Run(Page, "window.timings.length").toInt() >= Marked; }, PageTimeOutMs)) {
            AState.SkipWithError("no syntax mark came");
            break;
        }
        AState.SetIterationTime(Run(Page, "window.timings[window.timings.length - 1]").toDouble() / 1000);
        for (int Key = 0; Key < Wrong.size(); ++Key)
            QTest::keyClick(Input, Qt::Key_Backspace);
        // Waits until the mark is gone, so the next iteration's observer cannot fire on the old
        // one.
        WaitUntil([&] { return !Run(Page, "!!document.querySelector('.cm-lintRange-error')").toBool(); },
                  PageTimeOutMs);
    }
    AState.counters["lines"] = AssistLines;
}
BENCHMARK(BM_EditorKeyToSyntaxMark)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// Every process below this one: the browser's zygote, renderers, GPU and utility processes.
std::set<int> Descendants()
{
    // Maps every process to its parent. The stat text is read after the last ')' because the
    // command name in parentheses may hold spaces; the second field after it is the parent pid.
    std::map<int, int> Parents;
    for (const QString &Entry : QDir("/proc").entryList(QDir::Dirs)) {
        bool IsPid = false;
        const int Pid = Entry.toInt(&IsPid);
        QFile Stat("/proc/" + Entry + "/stat");
        if (!IsPid || !Stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray Text = Stat.readAll();
        const QList<QByteArray> Fields = Text.mid(Text.lastIndexOf(')') + 2).split(' ');
        if (Fields.size() > 1)
            Parents[Pid] = Fields[1].toInt();
    }
    std::set<int> Result;
    const int Self = static_cast<int>(QCoreApplication::applicationPid());
    for (const auto &[Pid, Parent] : Parents) {
        // Walks up each process's ancestors until this process is found, or the chain reaches pid
        // 1 or an unknown pid, which becomes 0.
        for (int Up = Parent; Up > 1; Up = Parents.count(Up) ? Parents[Up] : 0)
            if (Up == Self) {
                Result.insert(Pid);
                break;
            }
    }
    return Result;
}

// Proportional set size in KiB: shared pages counted once across the processes.
double PssKiB(int APid)
{
    QFile Rollup(QString("/proc/%1/smaps_rollup").arg(APid));
    if (!Rollup.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &Line : Rollup.readAll().split('\n'))
        if (Line.startsWith("Pss:"))
            return Line.mid(4).trimmed().split(' ').first().toDouble();
    return 0;
}

struct TMemory {
    double Main = 0;
    double Helpers = 0;
};

TMemory Measure()
{
    // Three seconds of event processing let pending work settle before sampling.
    ProcessEventsFor(3000);
    TMemory Result;
    // PssKiB gives KiB, so dividing by 1024 makes both totals MiB.
    Result.Main = PssKiB(static_cast<int>(QCoreApplication::applicationPid())) / 1024;
    for (int Pid : Descendants())
        Result.Helpers += PssKiB(Pid) / 1024;
    return Result;
}

// What the five secondary windows add to a running program while they are hidden: the browser
// runtime already serves a page, then the windows are created in the start order and their
// frames prepared as at start, but no window is shown and no page of theirs loaded.
void BM_HiddenWindowsMemory(benchmark::State &AState)
{
    UseBenchProgram();
    QWidget Main;
    TfrWeb Lessons(&Main);
    // A page is prepared and loaded first, so the browser runtime already runs before the first
    // measurement and is not counted as the windows' cost.
    Lessons.Prepare();
    WaitUntil([&] { return !Lessons.Page()->isLoading(); }, PageTimeOutMs);
    for (auto _ : AState) {
        const TMemory Before = Measure();
        {
            TfmSimulation Simulation(&Main);
            TfmMessage Message(&Main);
            TfmWeb Web;
            TfmEditor Editor;
            TfmSVG ImageEditor;
            TCore::Obj().View().sp_ViewIsReady();
            WaitUntil(
                [&] {
                    // Only the three web windows are waited on: each must have a page that has
                    // finished loading.
                    for (const TfmSkinnedWeb *Window :
                         {static_cast<TfmSkinnedWeb *>(&Web), static_cast<TfmSkinnedWeb *>(&Editor),
                          static_cast<TfmSkinnedWeb *>(&ImageEditor)})
                        if (!Window->frWeb().Page() || Window->frWeb().Page()->isLoading())
                            return false;
                    return true;
                },
                PageTimeOutMs);
            // Measured while the windows still exist inside this scope; the counters are After
            // minus Before in MiB.
            const TMemory After = Measure();
            AState.counters["added_main_MiB"] = After.Main - Before.Main;
            AState.counters["added_helpers_MiB"] = After.Helpers - Before.Helpers;
            AState.counters["added_total_MiB"] = After.Main + After.Helpers - Before.Main - Before.Helpers;
        }
    }
}
// A single iteration: the windows are built and measured once.
BENCHMARK(BM_HiddenWindowsMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
