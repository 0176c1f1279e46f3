#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEnginePage>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "board/BoardSession.h"
#include "board/Serial.h"
#include "common/Wait.h"
#include "core/Globals.h"
#include "virtualboard/VirtualBoard.h"

namespace {

constexpr int CommandTimeOutMs = 120000;
constexpr int PrintedLines = 40000;
constexpr int LineLength = 99;

// The memory of this process and of every process it started (the browser's helpers), as the
// system counts it to each (proportional set size), in bytes.
double FamilyMemory()
{
    double Total = 0;
    const pid_t Self = getpid();
    for (const QString &Entry : QDir("/proc").entryList(QDir::Dirs)) {
        bool Number = false;
        const pid_t Pid = Entry.toInt(&Number);
        if (!Number)
            continue;
        // Walks up the parents: a process of the family has this one above it.
        pid_t At = Pid;
        while (At > 1 && At != Self) {
            QFile Stat(QString("/proc/%1/stat").arg(At));
            if (!Stat.open(QIODevice::ReadOnly))
                break;
            const QByteArray Text = Stat.readAll();
            At = Text.mid(Text.lastIndexOf(')') + 2).split(' ').value(1).toInt();
        }
        if (At != Self)
            continue;
        QFile Rollup(QString("/proc/%1/smaps_rollup").arg(Pid));
        if (!Rollup.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &Line : Rollup.readAll().split('\n'))
            if (Line.startsWith("Pss:"))
                Total += Line.simplified().split(' ').value(1).toDouble() * 1024;
    }
    return Total;
}

// The program as it stands before the student picks the virtual board: a page of its own open.
class TProgramPages
{
public:
    TProgramPages()
    {
        FFolder.setAutoRemove(true);
        FPage.setHtml("<html><body>home</body></html>");
        WaitUntil([&] { return !FPage.isLoading(); }, 10000);
        TVirtualBoard::Obj().SetFilesFolder(FFolder.path().toStdString() + "/");
        qputenv("VEMTO_PROGRAM_DIR", VEMTO_PROGRAM_DIR "/");
        TSerial::SetAnswerWait(TSerial::AnswerTimeOut);
    }

private:
    QWebEnginePage FPage;
    QTemporaryDir FFolder;
};

// From choosing the port to the board's prompt answering.
void BM_VirtualBoardConnect(benchmark::State &AState)
{
    const TProgramPages Pages;
    for (auto _ : AState) {
        const auto Start = std::chrono::steady_clock::now();
        TSerial::Obj().Connect("virtual");
        const auto End = std::chrono::steady_clock::now();
        if (!TSerial::Obj().Connected()) {
            AState.SkipWithError(TSerial::Obj().LastError().c_str());
            break;
        }
        AState.SetIterationTime(std::chrono::duration<double>(End - Start).count());
        AState.PauseTiming();
        TSerial::Obj().Close();
        ProcessEventsFor(200);
        AState.ResumeTiming();
    }
}
BENCHMARK(BM_VirtualBoardConnect)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// A print loop on the virtual board, all of its output taken by the link as the terminal takes
// it; the counter is the memory the board added over the program's own.
void BM_VirtualBoardPrint(benchmark::State &AState)
{
    const TProgramPages Pages;
    ProcessEventsFor(500);
    const double Before = FamilyMemory();
    TSerial::Obj().Connect("virtual");
    if (!TSerial::Obj().Connected()) {
        AState.SkipWithError(TSerial::Obj().LastError().c_str());
        return;
    }
    std::size_t Received = 0;
    TBoardSession Session([&](const std::string &AText) { Received += AText.size(); });
    const std::string Program = "s = 'x' * " + std::to_string(LineLength) + "\nfor i in range("
                                + std::to_string(PrintedLines) + "):\n    print(s)\n";
    // Sampled while the board prints, when its buffers are fullest.
    double Peak = FamilyMemory();
    QTimer Sampler;
    QObject::connect(&Sampler, &QTimer::timeout, [&] { Peak = std::max(Peak, FamilyMemory()); });
    Sampler.start(100);
    for (auto _ : AState) {
        Received = 0;
        Session.RunCode(Program);
        if (Session.Wait(CommandTimeOutMs) != TBoardSession::srDone) {
            AState.SkipWithError("the print loop did not end");
            break;
        }
        AState.SetBytesProcessed(AState.bytes_processed() + static_cast<int64_t>(Received));
    }
    Sampler.stop();
    AState.counters["added_MiB"] = (Peak - Before) / (1024.0 * 1024.0);
    TSerial::Obj().Close();
    ProcessEventsFor(200);
}
BENCHMARK(BM_VirtualBoardPrint)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
