#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <string>
#include <sys/resource.h>

#include "board/SerialLineParser.h"
#include "terminal/frTerminal.h"

namespace {

constexpr int BytesPerSecond = 11520; // 115200 baud, ten bits a byte
constexpr int PollsPerSecond = 5;     // the terminal's 200 ms poll
constexpr int PlottedLinesPerSecond = 100;

double ProcessCpuSeconds()
{
    rusage Usage{};
    getrusage(RUSAGE_SELF, &Usage);
    return Usage.ru_utime.tv_sec + Usage.ru_stime.tv_sec + (Usage.ru_utime.tv_usec + Usage.ru_stime.tv_usec) / 1e6;
}

// A board printing continuously: numbered lines of the given length, carriage return ended
// (the link has already removed the line feeds).
class TPrintingBoard
{
public:
    explicit TPrintingBoard(int ALineLength) : FLineLength(ALineLength) {}

    std::string Next(int ABytes)
    {
        std::string Result;
        while (static_cast<int>(Result.size()) < ABytes) {
            if (FPending.empty()) {
                FPending = "count " + std::to_string(FCount++) + ": print(value) # ";
                FPending.resize(FLineLength - 1, 'x');
                FPending += '\r';
            }
            const std::size_t Take = std::min(FPending.size(), static_cast<std::size_t>(ABytes) - Result.size());
            Result += FPending.substr(0, Take);
            FPending.erase(0, Take);
        }
        return Result;
    }

private:
    int FLineLength;
    int FCount = 0;
    std::string FPending;
};

// One iteration is one second of output arriving at the full rate: five polls, each followed by
// the repaint the event loop would do. The memo starts full, so every poll also trims it.
void BM_TerminalContinuousOutput(benchmark::State &AState)
{
    TfrTerminal Terminal;
    Terminal.resize(1000, 140);
    Terminal.show();
    TSerialLineParser Parser;
    TPrintingBoard Board(static_cast<int>(AState.range(0)));
    Parser.Execute(Board.Next(TfrTerminal::MaxLines * static_cast<int>(AState.range(0))));
    Terminal.AppendOutput(Parser.GetText());
    QApplication::processEvents();

    const double CpuBefore = ProcessCpuSeconds();
    int Seconds = 0;
    for (auto _ : AState) {
        for (int Poll = 0; Poll < PollsPerSecond; ++Poll) {
            Parser.Execute(Board.Next(BytesPerSecond / PollsPerSecond));
            Terminal.AppendOutput(Parser.GetText());
            QApplication::processEvents();
        }
        ++Seconds;
    }
    const double CpuMs = (ProcessCpuSeconds() - CpuBefore) * 1000;
    AState.counters["process_cpu_ms_per_s"] = CpuMs / Seconds;
    AState.counters["cpu_share_percent"] = CpuMs / Seconds / 10;
}

BENCHMARK(BM_TerminalContinuousOutput)->Arg(40)->Arg(160)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// Lets the event loop run idle, drawing and painting as the program would, until the next poll.
void RunEventLoopFor(int AMilliseconds)
{
    QEventLoop Loop;
    QTimer::singleShot(AMilliseconds, &Loop, &QEventLoop::quit);
    Loop.exec();
}

// One iteration is one real second of a sensor program printing `print(t, temperature)` and a
// named pair a hundred times a second, handed to the terminal at its polls. The process's CPU
// share is measured against the wall clock; with the graph hidden (argument 0) it is the
// terminal's own, so the difference to the graph shown (1) is the graph's.
void BM_TerminalPlot100LinesPerSecond(benchmark::State &AState)
{
    TfrTerminal Terminal;
    Terminal.resize(1000, 300);
    Terminal.show();
    Terminal.SetPlotShown(AState.range(0) != 0);
    RunEventLoopFor(500);

    int Line = 0;
    const double CpuBefore = ProcessCpuSeconds();
    const auto WallBefore = std::chrono::steady_clock::now();
    for (auto _ : AState) {
        for (int Poll = 0; Poll < PollsPerSecond; ++Poll) {
            std::string Text;
            for (int Count = 0; Count < PlottedLinesPerSecond / PollsPerSecond; ++Count, ++Line)
                Text += std::to_string(Line * 10) + " " + std::to_string(20 + 5 * std::sin(Line / 30.0))
                        + " light: " + std::to_string(Line % 97) + "\r\n";
            Terminal.AppendOutput(Text);
            RunEventLoopFor(1000 / PollsPerSecond);
        }
    }
    const double CpuSeconds = ProcessCpuSeconds() - CpuBefore;
    const double WallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - WallBefore).count();
    AState.counters["cpu_share_percent"] = CpuSeconds / WallSeconds * 100;
}

BENCHMARK(BM_TerminalPlot100LinesPerSecond)->Arg(0)->Arg(1)->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace
