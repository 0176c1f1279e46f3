#include <benchmark/benchmark.h>
#include <string>

#include "app/MainWindow/LineByLine.h"
#include "app/MainWindow/MainBoardCommands.h"
#include "board/VemtoBoard.h"

namespace {

// What the main window does every PortCheckMs on the GUI thread: list the machine's ports and
// look whether the connected one is still there. The counter is the share of one core it takes.
void BM_PortCheck(benchmark::State &AState)
{
    TVemtoBoard Board;
    for (auto _ : AState) {
        benchmark::DoNotOptimize(Board.Ports());
        benchmark::DoNotOptimize(Board.IsPresent("/dev/ttyUSB0"));
    }
    // Seconds a check takes over the seconds between two checks, in percent.
    AState.counters["core_share_percent"] =
        benchmark::Counter(static_cast<double>(AState.iterations()) * TMainBoardCommands::PortCheckMs / 1000.0 / 100.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PortCheck)->Unit(benchmark::kMicrosecond);

// Splitting a long lesson program into the statements typed one by one.
void BM_LineByLineStatements(benchmark::State &AState)
{
    std::string Program;
    for (int Index = 0; Index < AState.range(0); ++Index)
        Program += "for i in range(" + std::to_string(Index)
                   + "):\n    text = \"\"\"a # b\n\n\"\"\"\n"
                     "    print(i, [1,\n        2])\nprint('done %d' % i)\n";
    for (auto _ : AState)
        benchmark::DoNotOptimize(TLineByLine::Statements(Program));
    AState.SetItemsProcessed(AState.iterations() * AState.range(0) * 6);
}
BENCHMARK(BM_LineByLineStatements)->Arg(40)->Unit(benchmark::kMicrosecond);

} // namespace
