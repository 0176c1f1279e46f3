#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "board/BoardCode.h"
#include "board/CodePreparation.h"
#include "support/ZunaLibBase.h"
#include "board/BoardSession.h"
#include "board/Serial.h"
#include "common/BoardSimulator.h"

namespace {

constexpr int Baud = 115200;
constexpr int BitsPerByte = 10;
constexpr int ProgramLines = 200;
constexpr int CommandTimeOutMs = 60000;
const char *const SavedName = "bench.py";

// A student's program of ProgramLines lines, with trailing comments the link drops on the way.
std::string Program()
{
    std::string Text = "count = 0\n";
    for (int Line = 1; Line < ProgramLines - 1; ++Line)
        Text += "count = count + " + std::to_string(Line) + "  # step " + std::to_string(Line) + "\n";
    return Text + "print('total', count)\n";
}

// What the program prints: the sum of the steps 1 .. ProgramLines - 2.
std::string ProgramOutput()
{
    const int Last = ProgramLines - 2;
    return "total " + std::to_string(Last * (Last + 1) / 2) + "\n";
}

// The file as the board's flash should hold it: each line without its trailing comment.
std::string SavedText()
{
    std::string Text;
    for (const std::string &Line : TCodePreparation::Lines(Program()))
        Text += Line + "\n";
    return Text;
}

// Every command here interrupts the board first, so Ctrl-C leads the entries on the wire.
double BytesSent(const std::vector<std::string> &AEntries)
{
    double Bytes = std::string(TBoardCode::CtrlC).size();
    for (const std::string &Entry : AEntries)
        Bytes += static_cast<double>(Entry.size());
    return Bytes;
}

// A simulated board paced at the real baud rate with the program's link connected to it, and
// a session that sees when each command is over and gathers what the board printed.
class TPacedBoard
{
public:
    explicit TPacedBoard(benchmark::State &AState)
    {
        TBoardSimulator::TOptions Options;
        Options.PaceBaud = Baud;
        FBoard = std::make_unique<TBoardSimulator>(Options);
        if (!FBoard->Start()) {
            AState.SkipWithError(("the simulated board did not start: " + FBoard->ErrorText()).c_str());
            return;
        }
        TSerial::Obj().Connect(FBoard->PortName());
        if (!TSerial::Obj().Connected()) {
            AState.SkipWithError(("the link did not connect: " + TSerial::Obj().LastError()).c_str());
            return;
        }
        FSession = std::make_unique<TBoardSession>([this](const std::string &AText) { FOutput += AText; });
    }

    ~TPacedBoard()
    {
        FSession.reset();
        TSerial::Obj().Close();
    }

    bool Ready() const { return FSession != nullptr; }
    TBoardSession &Session() { return *FSession; }
    TBoardSimulator &Board() { return *FBoard; }

    // Waits until the board is back at its prompt; answers the seconds since AStart, or a
    // negative number when the command failed (the reason then goes to AState).
    double Finish(benchmark::State &AState, std::chrono::steady_clock::time_point AStart)
    {
        const TBoardSession::TResult Result = FSession->Wait(CommandTimeOutMs);
        const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - AStart).count();
        if (Result != TBoardSession::srDone) {
            AState.SkipWithError(("the command ended with result " + std::to_string(Result) + ": " + FOutput).c_str());
            return -1;
        }
        return Seconds;
    }

    std::string TakeOutput()
    {
        std::string Output;
        Output.swap(FOutput);
        return Output;
    }

private:
    std::unique_ptr<TBoardSimulator> FBoard;
    std::unique_ptr<TBoardSession> FSession;
    std::string FOutput;
};

void ReportLink(benchmark::State &AState, double ASeconds, double ABytes)
{
    const double Commands = static_cast<double>(AState.iterations());
    const double WireSeconds = ABytes * BitsPerByte / Baud;
    AState.counters["seconds"] = ASeconds / Commands;
    AState.counters["bytes_sent"] = ABytes;
    AState.counters["wire_seconds"] = WireSeconds;
    AState.counters["ratio"] = ASeconds / Commands / WireSeconds;
}

// One iteration runs the program: from queuing Ctrl-C and the framed lines until the board
// has printed the result and is back at its prompt.
void BM_LinkRunCode200Lines(benchmark::State &AState)
{
    TPacedBoard Board(AState);
    if (!Board.Ready())
        return;
    const std::string Source = Program();
    const double Bytes = BytesSent(TBoardCode::RunCode(Source));
    double Seconds = 0;
    for (auto _ : AState) {
        const auto Start = std::chrono::steady_clock::now();
        Board.Session().RunCode(Source);
        const double Taken = Board.Finish(AState, Start);
        if (Taken < 0)
            return;
        Seconds += Taken;
        const std::string Output = Board.TakeOutput();
        if (Output != ProgramOutput()) {
            AState.SkipWithError(("the program printed: " + Output).c_str());
            return;
        }
    }
    ReportLink(AState, Seconds, Bytes);
}

// One iteration writes the program to the board's flash, until the board is back at its prompt.
void BM_LinkSaveToFile200Lines(benchmark::State &AState)
{
    TPacedBoard Board(AState);
    if (!Board.Ready())
        return;
    const std::string Source = Program();
    const double Bytes = BytesSent(TBoardCode::SaveToFile(SavedName, Source));
    double Seconds = 0;
    for (auto _ : AState) {
        const auto Start = std::chrono::steady_clock::now();
        Board.Session().SaveToFile(SavedName, Source);
        const double Taken = Board.Finish(AState, Start);
        if (Taken < 0)
            return;
        Seconds += Taken;
        const std::string Saved = Board.Board().ReadFlashFile(SavedName);
        if (Saved != SavedText()) {
            AState.SkipWithError(("the board's flash holds: " + Saved).c_str());
            return;
        }
    }
    ReportLink(AState, Seconds, Bytes);
}

BENCHMARK(BM_LinkRunCode200Lines)->Iterations(3)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_LinkSaveToFile200Lines)->Iterations(3)->UseRealTime()->Unit(benchmark::kSecond);


// The tool's reading of the board's output: one chunk of 8 MiB of short lines after the
// program's echo, as a flooding board sends it, taken in one piece and in 4 KiB pieces.
void BM_SessionReceive8MiB(benchmark::State &AState)
{
    const std::size_t Piece = static_cast<std::size_t>(AState.range(0));
    const std::string Source = "while True:\n    print('flood')\n";
    std::string Board;
    for (const std::string &Entry : TBoardCode::RunCode(Source))
        Board += ">>> " + Entry.substr(0, Entry.size() - 2) + "\r\n";
    while (Board.size() < 8 * 1024 * 1024)
        Board += "flood\r\n";
    std::size_t Bytes = 0;
    for (auto _ : AState) {
        TBoardSession Session([&](const std::string &AText) { Bytes += AText.size(); });
        Session.RunCode(Source);
        for (std::size_t Done = 0; Done < Board.size(); Done += Piece)
            Session.Receive(Board.substr(Done, Piece));
    }
    benchmark::DoNotOptimize(Bytes);
    AState.SetBytesProcessed(static_cast<int64_t>(AState.iterations() * Board.size()));
}
BENCHMARK(BM_SessionReceive8MiB)->Arg(8 * 1024 * 1024)->Arg(4096)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
