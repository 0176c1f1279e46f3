#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "board/BoardCode.h"
#include "board/BoardFile.h"
#include "board/BoardSession.h"
#include "board/CodePreparation.h"
#include "board/EchoFollower.h"
#include "board/LibraryVersions.h"
#include "board/Serial.h"
#include "common/BoardSimulator.h"
#include "common/RandomBytes.h"
#include "core/Globals.h"

namespace {

constexpr int Baud = 115200;
constexpr int BitsPerByte = 10;
constexpr int ProgramLines = 200;
constexpr std::size_t LargeFileSize = 50 * 1024;
constexpr std::size_t LibraryFileSize = 4000;
constexpr int CommandTimeOutMs = 120000;
const char *const SavedName = "bench.py";

// How programs and files reach the board, picked by the benchmark's argument.
struct TTransferMode {
    const char *Name;
    bool Fast;
    const char *Firmware;
};
const TTransferMode TransferModes[] = {
    {"echo", false, "v1.9.4"}, {"raw", true, "v1.9.4"}, {"raw-paste", true, "v1.22.2"}};

// A student's program of ProgramLines lines, with trailing comments.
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

// The bytes of the program that any mode has to send: its lines without their comments.
double PreparedSize(const std::string &ASource)
{
    double Bytes = 0;
    for (const std::string &Line : TCodePreparation::Lines(ASource))
        Bytes += static_cast<double>(Line.size() + 1);
    return Bytes;
}

// A library file of LargeFileSize bytes: lines of Python with comments and Korean text.
std::string LargeFile()
{
    std::string Text = "# Version: 1.0\n";
    for (int Line = 0; Text.size() < LargeFileSize; ++Line)
        Text += "value_" + std::to_string(Line) + " = '보드 " + std::to_string(Line * 7) + "'  # note\n";
    return Text.substr(0, LargeFileSize);
}

// The board library shipped in the build's program folder, whose Python the update benchmark
// sends and whose text the save benchmark sends.
const std::filesystem::path ProgramFolder = VEMTO_PROGRAM_FOLDER;
const char *const BoardType = "Toru";
const char *const BoardVersion = "v1.9.4";

std::string ReadWhole(const std::filesystem::path &APath)
{
    std::ifstream File(APath, std::ios::binary);
    return {std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>()};
}

// LargeFileSize bytes of real Python: the board library's files and the simulated board's
// modules one after the other, over again, so that every piece sent holds the text of a
// real program rather than one line repeated.
std::string PythonText()
{
    std::string Corpus;
    for (const std::filesystem::path &Folder :
         {ProgramFolder / "common" / "py",
          std::filesystem::path(VEMTO_SOURCE_FOLDER) / "pages" / "virtualboard" / "py"})
        for (const auto &Entry : std::filesystem::recursive_directory_iterator(Folder))
            if (Entry.path().extension() == ".py")
                Corpus += ReadWhole(Entry.path());
    std::string Text;
    while (!Corpus.empty() && Text.size() < LargeFileSize)
        Text += Corpus;
    return Text.substr(0, LargeFileSize);
}

// A simulated board paced at the real baud rate with the program's link connected to it in
// the benchmark's transfer mode, and a session that sees when each command is over and
// gathers what the board printed.
class TPacedBoard
{
public:
    explicit TPacedBoard(benchmark::State &AState) : FMode(TransferModes[AState.range(0)])
    {
        AState.SetLabel(FMode.Name);
        SetFastTransfer(FMode.Fast);
        TBoardSimulator::TOptions Options;
        Options.PaceBaud = Baud;
        Options.Firmware = FMode.Firmware;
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
        SetFastTransfer(true);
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
    TTransferMode FMode;
    std::unique_ptr<TBoardSimulator> FBoard;
    std::unique_ptr<TBoardSession> FSession;
    std::string FOutput;
};

// The time of a command against the wire time of the bytes it moves: the program's lines or
// the file's contents.
void ReportLink(benchmark::State &AState, double ASeconds, double ABytes)
{
    const double Commands = static_cast<double>(AState.iterations());
    const double WireSeconds = ABytes * BitsPerByte / Baud;
    AState.counters["seconds"] = ASeconds / Commands;
    AState.counters["bytes"] = ABytes;
    AState.counters["wire_seconds"] = WireSeconds;
    AState.counters["ratio"] = ASeconds / Commands / WireSeconds;
}

// One iteration runs the program: from the request until the board has printed the result
// and is back at its prompt.
void BM_LinkRunCode200Lines(benchmark::State &AState)
{
    TPacedBoard Board(AState);
    if (!Board.Ready())
        return;
    const std::string Source = Program();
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
    ReportLink(AState, Seconds, PreparedSize(Source));
}

// One iteration writes the text to the board's flash, until the board is back at its prompt.
void SaveFile(benchmark::State &AState, const std::string &AText)
{
    TPacedBoard Board(AState);
    if (!Board.Ready())
        return;
    double Seconds = 0;
    for (auto _ : AState) {
        const auto Start = std::chrono::steady_clock::now();
        Board.Session().SaveToFile(SavedName, AText);
        const double Taken = Board.Finish(AState, Start);
        if (Taken < 0)
            return;
        Seconds += Taken;
        if (Board.Board().ReadFlashFile(SavedName) != AText) {
            AState.SkipWithError("the board's flash does not hold the file as it was sent");
            return;
        }
    }
    ReportLink(AState, Seconds, static_cast<double>(AText.size()));
}

void BM_LinkSaveToFile200Lines(benchmark::State &AState)
{
    SaveFile(AState, Program());
}

void BM_LinkSaveFile50KB(benchmark::State &AState)
{
    SaveFile(AState, LargeFile());
}

void BM_LinkSaveRandom50KB(benchmark::State &AState)
{
    SaveFile(AState, RandomBytes(LargeFileSize));
}

void BM_LinkSavePython50KB(benchmark::State &AState)
{
    SaveFile(AState, PythonText());
}

// The library the update benchmark sends: the one shipped for the ESP32 (argument 0), or a
// library of LargeFileSize bytes of Python in files of LibraryFileSize bytes (argument 1),
// written into a program folder of its own.
void UseLibrary(int AKind)
{
    if (AKind == 0) {
        ::setenv("VEMTO_PROGRAM_DIR", ProgramFolder.c_str(), 1);
        SetBoardType(BoardType);
        SetBoardVersion(BoardVersion);
        return;
    }
    const std::filesystem::path Program = std::filesystem::temp_directory_path() / "vemto_bench_library";
    const std::filesystem::path Library = Program / "common" / "py" / "Large" / "v1";
    std::filesystem::create_directories(Library);
    const std::string Text = PythonText();
    std::string Versions;
    for (std::size_t Start = 0; Start < Text.size(); Start += LibraryFileSize) {
        const std::string Name = "lib" + std::to_string(Start / LibraryFileSize) + ".py";
        std::ofstream(Library / Name, std::ios::binary) << "# Version: 1.0\n" << Text.substr(Start, LibraryFileSize);
        Versions += (Versions.empty() ? "{" : ",") + ("\"" + Name + "\":{\"Version\":\"1.0\"}");
    }
    std::ofstream(Library / "versions.json") << Versions << "}";
    ::setenv("VEMTO_PROGRAM_DIR", Program.c_str(), 1);
    SetBoardType("Large");
    SetBoardVersion("v1");
}

// One iteration brings a board whose library files are all outdated up to date, until the
// updater says it is done; measured against the wire time of the files it rewrites.
void BM_LinkLibraryUpdate(benchmark::State &AState)
{
    UseLibrary(static_cast<int>(AState.range(1)));
    const TLibraryVersions::TVersions Expected = TLibraryVersions::Expected(GetPythonLibPath());
    double Bytes = 0;
    for (const auto &[Name, Version] : Expected)
        Bytes += static_cast<double>(ReadWhole(GetPythonLibPath() + Name).size());
    TPacedBoard Board(AState);
    if (!Board.Ready())
        return;
    if (Expected.empty()) {
        AState.SkipWithError(("no library in " + GetPythonLibPath()).c_str());
        return;
    }
    double Seconds = 0;
    for (auto _ : AState) {
        for (const auto &[Name, Version] : Expected)
            Board.Board().WriteFlashFile(Name, "# Version: 0\n");
        const auto Start = std::chrono::steady_clock::now();
        Board.Session().Update();
        const double Taken = Board.Finish(AState, Start);
        if (Taken < 0)
            return;
        Seconds += Taken;
        for (const auto &[Name, Version] : Expected)
            if (Board.Board().ReadFlashFile(Name) != ReadWhole(GetPythonLibPath() + Name)) {
                AState.SkipWithError(("the board's " + Name + " is not the library's").c_str());
                return;
            }
    }
    ReportLink(AState, Seconds, Bytes);
}

// One iteration reads a file of the board's flash until it has arrived whole.
void BM_LinkGetFile50KB(benchmark::State &AState)
{
    TPacedBoard Board(AState);
    if (!Board.Ready())
        return;
    const std::string Text = LargeFile();
    Board.Board().WriteFlashFile(SavedName, Text);
    double Seconds = 0;
    for (auto _ : AState) {
        const auto Start = std::chrono::steady_clock::now();
        Board.Session().ReadFile(SavedName);
        const double Taken = Board.Finish(AState, Start);
        if (Taken < 0)
            return;
        Seconds += Taken;
        if (TBoardFile::Decode(Board.TakeOutput()) != Text) {
            AState.SkipWithError("the file did not arrive as the board holds it");
            return;
        }
    }
    ReportLink(AState, Seconds, static_cast<double>(Text.size()));
}

BENCHMARK(BM_LinkRunCode200Lines)->DenseRange(0, 2)->Iterations(3)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_LinkSaveToFile200Lines)->DenseRange(0, 2)->Iterations(3)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_LinkSaveFile50KB)->DenseRange(0, 2)->Iterations(2)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_LinkSaveRandom50KB)->DenseRange(0, 2)->Iterations(2)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_LinkSavePython50KB)->DenseRange(0, 2)->Iterations(2)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_LinkLibraryUpdate)->ArgsProduct({{0, 1, 2}, {0}})->Iterations(2)->UseRealTime()->Unit(benchmark::kSecond);
// The line exchange of the echo mode takes minutes for the large library; only the fast modes.
BENCHMARK(BM_LinkLibraryUpdate)->ArgsProduct({{1, 2}, {1}})->Iterations(2)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_LinkGetFile50KB)->DenseRange(0, 2)->Iterations(2)->UseRealTime()->Unit(benchmark::kSecond);

// The link's following of a program sent in echo framing: 8 MiB of short lines after the
// program's echo, as a flooding board sends them, taken in one piece and in 4 KiB pieces.
void BM_EchoFollow8MiB(benchmark::State &AState)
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
        const std::shared_ptr<TTransfer> Transfer = TTransfer::Run(Source);
        Transfer->SetOnOutput([&](const std::string &AText) { Bytes += AText.size(); });
        TEchoFollower Follower;
        Follower.Begin(Transfer);
        for (std::size_t Done = 0; Done < Board.size(); Done += Piece)
            Follower.Input(Board.substr(Done, Piece));
    }
    benchmark::DoNotOptimize(Bytes);
    AState.SetBytesProcessed(static_cast<int64_t>(AState.iterations() * Board.size()));
}
BENCHMARK(BM_EchoFollow8MiB)->Arg(8 * 1024 * 1024)->Arg(4096)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
