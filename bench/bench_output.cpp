#include <QApplication>
#include <QObject>
#include <QPlainTextEdit>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <fcntl.h>
#include <pty.h>
#include <random>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "board/Serial.h"
#include "board/SerialLineParser.h"
#include "common/BoardSimulator.h"
#include "common/Wait.h"
#include "core/Core.h"
#include "core/JsonData.h"
#include "core/View.h"
#include "terminal/frTerminal.h"

namespace {

using TClock = std::chrono::steady_clock;

constexpr std::size_t ParsedBytes = 8 << 20;
constexpr std::size_t FloodBytes = 4 << 20;
constexpr int ProbeInterval = 20;

enum TOutputKind { okLines, okGarbage, okNoLineEnds };

// Board output as the link hands it over (line feeds removed): printed lines, random bytes
// (whose carriage returns end lines at random), or one endless line.
std::string BoardOutput(std::size_t ASize, TOutputKind AKind)
{
    std::string Result;
    Result.reserve(ASize);
    std::mt19937 Random(7);
    for (int Count = 0; Result.size() < ASize; ++Count) {
        switch (AKind) {
        case okLines:
            Result += "count " + std::to_string(Count) + ": temperature 23.5, humidity 41, light 870\r";
            break;
        case okGarbage:
            Result += static_cast<char>(Random() % 255 + 1);
            break;
        case okNoLineEnds:
            Result += static_cast<char>('a' + Count % 26);
            break;
        }
    }
    Result.resize(ASize);
    return Result;
}

// 8 MiB through the parser, in one chunk or in 4 KiB chunks, and the display text taken.
void BM_ParserThroughput(benchmark::State &AState)
{
    const std::string Output = BoardOutput(ParsedBytes, static_cast<TOutputKind>(AState.range(1)));
    const std::size_t Size = AState.range(0) == 0 ? Output.size() : static_cast<std::size_t>(AState.range(0));
    std::vector<std::string> Chunks;
    for (std::size_t At = 0; At < Output.size(); At += Size)
        Chunks.push_back(Output.substr(At, Size));
    for (auto _ : AState) {
        TSerialLineParser Parser(std::chrono::hours(1));
        for (const std::string &Chunk : Chunks)
            Parser.Execute(Chunk);
        benchmark::DoNotOptimize(Parser.GetText());
    }
    AState.SetBytesProcessed(static_cast<std::int64_t>(AState.iterations() * Output.size()));
    AState.SetLabel(std::string(AState.range(0) == 0 ? "one chunk, " : "4 KiB chunks, ")
                    + (AState.range(1) == okLines     ? "lines"
                       : AState.range(1) == okGarbage ? "garbage"
                                                      : "no line ends"));
}

BENCHMARK(BM_ParserThroughput)
    ->ArgsProduct({{0, 4096}, {okLines, okGarbage, okNoLineEnds}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

// A stand-in for the board: the far end of a pseudo-terminal that the program's link opens.
class TFakeBoard
{
public:
    TFakeBoard()
    {
        char Name[256] = {};
        termios Raw{};
        cfmakeraw(&Raw);
        openpty(&FMaster, &FSlave, Name, &Raw, nullptr);
        FName = Name;
    }
    ~TFakeBoard()
    {
        ::close(FMaster);
        ::close(FSlave);
    }
    const std::string &Name() const { return FName; }
    // Blocks while the link has not read what is waiting, as a real line does.
    void Send(const std::string &AText)
    {
        for (std::size_t Done = 0; Done < AText.size();) {
            const ssize_t Written =
                ::write(FMaster, AText.data() + Done, std::min<std::size_t>(4096, AText.size() - Done));
            if (Written <= 0)
                return;
            Done += static_cast<std::size_t>(Written);
        }
    }

private:
    int FMaster = -1;
    int FSlave = -1;
    std::string FName;
};

// The board console as the main window shows it, its link connected to APort.
class TConnectedTerminal
{
public:
    explicit TConnectedTerminal(const std::string &APort)
    {
        FTerminal.resize(1024, 140);
        FTerminal.show();
        TSerial::Obj().Connect(APort);
        ProcessEventsFor(300);
    }
    ~TConnectedTerminal() { TSerial::Obj().Close(); }
    TfrTerminal &Terminal() { return FTerminal; }

private:
    TfrTerminal FTerminal;
};

// Notes how long each probe message waited between its post and its delivery.
class TLatencyProbe : public QObject
{
    Q_OBJECT
public:
    TLatencyProbe() { TCore::Obj().View().Add(this); }
    ~TLatencyProbe() override { TCore::Obj().View().Remove(this); }

    Q_INVOKABLE void rp_BenchProbe(TJsonData &AJsonData)
    {
        const auto Now = TClock::now().time_since_epoch();
        FLatencies.push_back(std::chrono::duration<double, std::milli>(Now).count() - AJsonData.Doubles("Sent"));
    }

    std::vector<double> FLatencies;
};

void PostProbe()
{
    TJsonData Probe;
    Probe.SetValues("Code", "BenchProbe");
    Probe.SetDoubles("Sent", std::chrono::duration<double, std::milli>(TClock::now().time_since_epoch()).count());
    TCore::Obj().View().AsyncBroadcast(Probe.Text());
}

// A 4 MB flood through the whole path (port, link, parser, terminal memo on the GUI thread)
// while another thread posts a hub message every 20 ms: how long each message waited.
void BM_WindowMessageLatencyDuringFlood(benchmark::State &AState)
{
    const std::string Flood = BoardOutput(FloodBytes, static_cast<TOutputKind>(AState.range(0)));
    TFakeBoard Board;
    TConnectedTerminal Console(Board.Name());
    double Worst = 0, Sum = 0, FloodMs = 0;
    std::size_t Count = 0;
    for (auto _ : AState) {
        TLatencyProbe Probe;
        std::atomic<bool> Flooding{true};
        const auto Start = TClock::now();
        std::thread Writer([&] {
            Board.Send(Flood);
            Flooding = false;
        });
        std::thread Poster([&] {
            while (Flooding) {
                PostProbe();
                std::this_thread::sleep_for(std::chrono::milliseconds(ProbeInterval));
            }
        });
        WaitUntil([&] { return !Flooding; }, 600000);
        FloodMs += std::chrono::duration<double, std::milli>(TClock::now() - Start).count();
        Writer.join();
        Poster.join();
        ProcessEventsFor(500);
        for (const double Latency : Probe.FLatencies) {
            Worst = std::max(Worst, Latency);
            Sum += Latency;
        }
        Count += Probe.FLatencies.size();
    }
    AState.counters["worst_ms"] = Worst;
    AState.counters["mean_ms"] = Count ? Sum / static_cast<double>(Count) : 0;
    AState.counters["messages"] = static_cast<double>(Count);
    AState.counters["flood_ms"] = FloodMs / static_cast<double>(AState.iterations());
    AState.SetLabel(AState.range(0) == okGarbage ? "random bytes" : "no line ends");
}

BENCHMARK(BM_WindowMessageLatencyDuringFlood)
    ->Arg(okGarbage)
    ->Arg(okNoLineEnds)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

// Runs the event loop until the terminal's memo holds AText; answers the time it took.
double MillisecondsUntilShown(TfrTerminal &ATerminal, const QString &AText, TClock::time_point AFrom)
{
    auto *Memo = ATerminal.findChild<QPlainTextEdit *>();
    WaitUntil([&] { return Memo->toPlainText().contains(AText); }, 30000);
    return std::chrono::duration<double, std::milli>(TClock::now() - AFrom).count();
}

// An input() question leaving the board (its last byte written to the line) until it is on
// screen, without the line end that would have shown it before.
void BM_InputQuestionToScreen(benchmark::State &AState)
{
    TFakeBoard Board;
    TConnectedTerminal Console(Board.Name());
    int Question = 0;
    for (auto _ : AState) {
        const QString Text = QStringLiteral("What is your name %1? ").arg(++Question);
        const auto Sent = TClock::now();
        Board.Send(Text.toStdString());
        AState.SetIterationTime(MillisecondsUntilShown(Console.Terminal(), Text, Sent) / 1000);
        Board.Send("\r\n");
        // The questions come at different moments of the terminal's 200 ms poll.
        ProcessEventsFor(37 + Question * 13 % 160);
    }
}

BENCHMARK(BM_InputQuestionToScreen)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// Run on the simulated board paced at 115200 baud: from the Run request until the program's
// first output is on screen (the program's transfer and the board's echo included).
void BM_RunToFirstOutputOnScreen(benchmark::State &AState)
{
    TBoardSimulator::TOptions Options;
    Options.PaceBaud = 115200;
    TBoardSimulator Board(Options);
    if (!Board.Start()) {
        AState.SkipWithError(Board.ErrorText().c_str());
        return;
    }
    TConnectedTerminal Console(Board.PortName());
    int Run = 0;
    for (auto _ : AState) {
        const QString Text = QStringLiteral("first output %1").arg(++Run);
        const auto Start = TClock::now();
        TSerial::Obj().RunCode("print('" + Text.toStdString() + "')\n", true);
        AState.SetIterationTime(MillisecondsUntilShown(Console.Terminal(), QStringLiteral("\n") + Text, Start) / 1000);
        ProcessEventsFor(300);
    }
}

BENCHMARK(BM_RunToFirstOutputOnScreen)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

#include "bench_output.moc"
