#include <QApplication>
#include <benchmark/benchmark.h>
#include <string>
#include <sys/resource.h>

#include "board/SerialLineParser.h"
#include "board/frTerminal.h"

namespace {

constexpr int BytesPerSecond = 11520; // 115200 baud, ten bits a byte
constexpr int PollsPerSecond = 5;     // the terminal's 200 ms poll

double ProcessCpuSeconds()
{
  rusage Usage{};
  getrusage(RUSAGE_SELF, &Usage);
  return Usage.ru_utime.tv_sec + Usage.ru_stime.tv_sec +
         (Usage.ru_utime.tv_usec + Usage.ru_stime.tv_usec) / 1e6;
}

// A board printing continuously: numbered lines of the given length, carriage return ended
// (the link has already removed the line feeds).
class TPrintingBoard {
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

} // namespace
