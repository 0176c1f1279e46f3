/*
 * Measures how fast lines can be pushed onto the debug output channel, both alone and with the
 * queue drained after each batch, while standard error points at /dev/null so writing to the
 * terminal does not count. Both benchmarks report lines per second of real time.
 */
#include "support/DebugTools.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

// Sends standard error to /dev/null while a benchmark floods the debug channel, and puts it
// back once every pushed line has been drained.
class TSilencedStandardError
{
public:
    TSilencedStandardError()
    {
        FlushDebugOutput();
        FSaved = dup(STDERR_FILENO);
        const int Null = open("/dev/null", O_WRONLY);
        dup2(Null, STDERR_FILENO);
        close(Null);
    }

    ~TSilencedStandardError()
    {
        // Draining before restoring sends every line the benchmark queued to /dev/null rather than
        // the real standard error.
        FlushDebugOutput();
        dup2(FSaved, STDERR_FILENO);
        close(FSaved);
    }

private:
    int FSaved = -1;
};

const std::string BenchLine = "TSerial.do_Execute - Queue: 3, Echo: _codes_ = _codes_ + 'print(1)\\n'";

void BM_DebugOutputPush(benchmark::State &AState)
{
    TSilencedStandardError Silenced;
    for (auto _ : AState)
        DebugOutput(BenchLine);
    AState.counters["lines_per_s"] =
        benchmark::Counter(static_cast<double>(AState.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DebugOutputPush)->UseRealTime();

void BM_DebugOutputDrained(benchmark::State &AState)
{
    const int Batch = static_cast<int>(AState.range(0));
    TSilencedStandardError Silenced;
    for (auto _ : AState) {
        for (int Index = 0; Index < Batch; ++Index)
            DebugOutput(BenchLine);
        FlushDebugOutput();
    }
    // Each iteration pushes Batch lines, so 100 iterations at Arg 1000 count 100000 lines.
    AState.counters["lines_per_s"] =
        benchmark::Counter(static_cast<double>(AState.iterations()) * Batch, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DebugOutputDrained)->Arg(1)->Arg(1000)->UseRealTime();

} // namespace
