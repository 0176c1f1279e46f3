// vemto: drives a MicroPython board from the command line over the same link as the desktop
// program; see Usage below.

#include "board/BoardCode.h"
#include "board/BoardFile.h"
#include "board/BoardSession.h"
#include "board/LibraryVersions.h"
#include "board/Serial.h"
#include "board/SerialUnit.h"
#include "board/VemtoBoard.h"
#include "core/Disk.h"
#include "core/Globals.h"
#include "core/JavaScript.h"
#include "core/MultiLanguage.h"
#include "flasher/FirmwareFolder.h"
#include "flasher/FirmwareInstall.h"
#include "flasher/FlashProgress.h"
#include "flasher/SerialFlashPort.h"
#include "platform/StandardStreams.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The tool's exit codes; 130 follows the shell convention of 128 plus SIGINT's number 2 for a run
// ended by Ctrl+C.
enum TExitCode {
    ecOk = 0,
    ecBoardError = 1,
    ecUsage = 2,
    ecNoPort = 3,
    ecTimeOut = 4,
    ecWrongImage = 5,
    ecNoLoader = 6,
    ecWriteCut = 7,
    ecInterrupted = 130
};

// Written whole to the message descriptor whenever the command line does not parse; the exit codes
// it lists are those of TExitCode.
const char *const Usage =
    "usage: vemto [--port PORT] [--timeout SECONDS] [--transfer fast|echo] [--verbose] COMMAND\n"
    "       vemto --version\n"
    "\n"
    "commands:\n"
    "  ports               list the serial ports, the board's marked with *\n"
    "  run FILE            run a local Python file on the board\n"
    "  exec CODE           run Python code on the board\n"
    "  ls                  list the files on the board\n"
    "  cat NAME            print a file of the board (.py added when NAME has no dot)\n"
    "  put LOCAL [NAME]    write a local file to the board, as NAME or under its own name\n"
    "  get NAME [LOCAL]    copy a file of the board to LOCAL or under its own name here\n"
    "  rm NAME             delete a file on the board\n"
    "  reset               restart the board and wait for its prompt\n"
    "  update [--lib DIR]  bring the board's library up to date from DIR\n"
    "                      (a folder .../common/py/TYPE/VERSION; without it the program's\n"
    "                      own library for the board's type and version)\n"
    "  post TEXT           hand a message text to the running VemtoCODE window\n"
    "  flash IMAGE         install MicroPython from a firmware image (.bin) through the\n"
    "                      board's ROM loader, then wait for its prompt\n"
    "\n"
    "Without --port the board's port is found by its USB bridge. The time-out (30 s unless\n"
    "given) counts from the start of each step; for flash it is how long BOOT or EN may take.\n"
    "Programs and files go through the board's raw REPL (--transfer fast, the default) or are\n"
    "typed line by line at its prompt (echo); a board whose raw REPL does not answer gets them\n"
    "line by line. run and exec pass standard input\n"
    "to the program's input(), line by line. Exit codes: 0 done, 1 the board reported an error,\n"
    "2 usage, 3 no port, no board answering on it, or the port lost, 4 time-out, 130 interrupted;\n"
    "flash: 4 no prompt after the install, 5 an image that does not fit the board (nothing\n"
    "written), 6 no ROM loader answered, 7 the write was cut or not verified (install again).\n";

// TOptions keeps the time-out in milliseconds, so this default becomes 30000.
constexpr int DefaultTimeOutSeconds = 30;

// Where the tool's own messages go: standard error, which the debug lines leave alone
// unless --verbose asks for them.
int MessageFd = StandardErrorHandle();

// Set only while a board session or a firmware install runs, so that the SIGINT handler can reach
// it; null otherwise, and the handler then leaves that one alone.
TBoardSession *RunningSession = nullptr;
TFirmwareInstall *RunningInstall = nullptr;

// Every tool message gets the "vemto: " prefix and a line end and goes to MessageFd, which after
// SilenceDebugLines is the kept copy of the real standard error, not descriptor 2.
void Message(const std::string &AText)
{
    const std::string Line = "vemto: " + AText + "\n";
    WriteAll(MessageFd, Line);
}

// Flushed on each call so a running program's output shows at once instead of waiting in the
// buffer.
void Print(const std::string &AText)
{
    std::fwrite(AText.data(), 1, AText.size(), stdout);
    std::fflush(stdout);
}

// The debug channel writes to descriptor 2; pointing it at the null device silences it
// while the tool keeps a copy of the real standard error for its own messages.
void SilenceDebugLines()
{
    // From here on the tool's own messages use the returned descriptor instead of standard error.
    MessageFd = SilenceStandardError();
}

// Runs in signal context, so it only asks: the session then ends as stopped (exit 130) and the
// install as cancelled, each on its own path.
void on_SIGINT(int)
{
    if (RunningSession)
        RunningSession->RequestStop();
    if (RunningInstall)
        RunningInstall->Cancel();
}

// The parsed command line of one run of the tool.
struct TOptions {
    // Empty means the board's port is looked up by its USB bridge.
    std::string Port;
    int TimeOutMs = DefaultTimeOutSeconds * 1000;
    bool Verbose = false;
    // Empty when --transfer was not given, so the transfer setting is left as it is.
    std::optional<bool> FastTransfer;
    // Accepted only with the update command; ParseOptions rejects it with any other.
    std::string Library;
    // The command word first, then its arguments, in the order they came; options may stand
    // anywhere between them.
    std::vector<std::string> Words;
};

// An option that needs a value but comes last has HasValue false and falls to the "--" branch, so
// it fails: "vemto run --port" gives no options and the usage text.
std::optional<TOptions> ParseOptions(const std::vector<std::string> &AArguments)
{
    TOptions Options;
    for (std::size_t Index = 0; Index < AArguments.size(); ++Index) {
        const std::string &Argument = AArguments[Index];
        const bool HasValue = Index + 1 < AArguments.size();
        if (Argument == "--verbose") {
            Options.Verbose = true;
        } else if (Argument == "--port" && HasValue) {
            Options.Port = AArguments[++Index];
        } else if (Argument == "--transfer" && HasValue) {
            const std::string Mode = AArguments[++Index];
            if (Mode != "fast" && Mode != "echo")
                return std::nullopt;
            Options.FastTransfer = Mode == "fast";
        } else if (Argument == "--lib" && HasValue) {
            Options.Library = AArguments[++Index];
        } else if (Argument == "--timeout" && HasValue) {
            try {
                std::size_t Used = 0;
                // The whole value must be a number: "1.5s" leaves Used at 3 of 4 characters and
                // fails; zero, negatives and NaN fail the greater-than test, and the 86400 cap
                // keeps the milliseconds (at most 86,400,000) within an int. "2.5" gives 2500 ms.
                const double Seconds = std::stod(AArguments[++Index], &Used);
                if (Used != AArguments[Index].size() || !(Seconds > 0) || Seconds > 86400)
                    return std::nullopt;
                Options.TimeOutMs = static_cast<int>(Seconds * 1000);
            } catch (const std::exception &) {
                return std::nullopt;
            }
        } else if (Argument.starts_with("--")) {
            // Any other double-dash word, unknown options included, fails the parse; a word with
            // one dash is kept as a command word.
            return std::nullopt;
        } else {
            Options.Words.push_back(Argument);
        }
    }
    if (Options.Words.empty())
        return std::nullopt;
    // How many words each command takes: at least, at most.
    const struct {
        const char *Name;
        std::size_t Least, Most;
    } Commands[] = {{"ports", 0, 0}, {"run", 1, 1}, {"exec", 1, 1},  {"ls", 0, 0},     {"cat", 1, 1},  {"put", 1, 2},
                    {"get", 1, 2},   {"rm", 1, 1},  {"reset", 0, 0}, {"update", 0, 0}, {"post", 1, 1}, {"flash", 1, 1}};
    // Count leaves out the command word: "put a.py b.py" has Count 2, inside put's 1 to 2; "ls x"
    // has Count 1 and fails. An unknown command word matches no entry and reaches the final
    // nullopt.
    const std::size_t Count = Options.Words.size() - 1;
    for (const auto &Command : Commands)
        if (Options.Words[0] == Command.Name)
            return Count >= Command.Least && Count <= Command.Most
                           && (Options.Library.empty() || Options.Words[0] == "update")
                       ? std::optional(Options)
                       : std::nullopt;
    return std::nullopt;
}

std::optional<std::string> ReadLocalFile(const std::string &AName)
{
    // Read in binary so the board gets the file's bytes unchanged; the directory test rejects a
    // folder even where a stream opens on it.
    std::ifstream File(AName, std::ios::binary);
    if (!File || std::filesystem::is_directory(AName))
        return std::nullopt;
    std::ostringstream Text;
    Text << File.rdbuf();
    return Text.str();
}

// Only the lost port and the time-out get a message here; a board error is left to what the board
// printed itself, and a session still running when Wait returned counts as a time-out.
int ExitCode(TBoardSession::TResult AResult)
{
    switch (AResult) {
    case TBoardSession::srDone:
        return ecOk;
    case TBoardSession::srBoardError:
        return ecBoardError;
    case TBoardSession::srPortClosed:
        Message("the board's port is gone; is the board still plugged in?");
        return ecNoPort;
    case TBoardSession::srStopped:
        return ecInterrupted;
    case TBoardSession::srTimeOut:
    case TBoardSession::srRunning:
        break;
    }
    Message("the board did not come back to its prompt in time");
    return ecTimeOut;
}

int ListPorts()
{
    // Empty when no board was found; a caption is marked as the board's when it holds the port in
    // parentheses, ignoring case, so port COM3 marks a caption containing "(COM3)".
    const std::string Board = TVemtoBoard::Obj().GetPort();
    const std::vector<std::string> Captions = TVemtoBoard::Obj().Captions();
    // No ports is still a success; the message tells the user, and nothing is printed on standard
    // output.
    if (Captions.empty())
        Message("no serial ports");
    for (const std::string &Caption : Captions) {
        const bool IsBoard =
            !Board.empty()
            && QString::fromStdString(Caption).contains(QString::fromStdString("(" + Board + ")"), Qt::CaseInsensitive);
        Print((IsBoard ? "* " : "  ") + Caption + "\n");
    }
    return ecOk;
}

int Post(const std::string &AText)
{
    // A connection within 2 s proves a window is listening; the probe is dropped at once and the
    // text itself goes through TJavaScript::SendString.
    QLocalSocket Probe;
    Probe.connectToServer(QString::fromStdString(TJavaScript::ServerName()));
    if (!Probe.waitForConnected(2000)) {
        Message("no VemtoCODE window is running for this user");
        return ecNoPort;
    }
    Probe.abort();
    TJavaScript::SendString(AText);
    return ecOk;
}

// A library folder is named .../common/py/TYPE/VERSION; the folder above common is the
// program folder the settings build library paths from.
bool UseLibraryFolder(const std::string &AFolder)
{
    std::error_code Error;
    // canonical resolves a relative path and links and fails on a missing folder. For
    // /opt/v/common/py/esp32/1.2 the type is esp32, the version 1.2 and the program folder /opt/v.
    const std::filesystem::path Path = std::filesystem::canonical(AFolder, Error);
    if (Error || !std::filesystem::is_directory(Path))
        return false;
    const std::filesystem::path Type = Path.parent_path();
    const std::filesystem::path Py = Type.parent_path();
    if (Py.filename() != "py" || Py.parent_path().filename() != "common")
        return false;
    // Set before GetPythonLibPath is called in do_Update, so the library path is built from this
    // folder.
    qputenv("VEMTO_PROGRAM_DIR", QByteArray::fromStdString(Py.parent_path().parent_path().string()));
    SetBoardType(Type.filename().string());
    SetBoardVersion(Path.filename().string());
    // False when the version did not take, i.e. reading it back does not give the folder's name.
    return GetBoardVersion() == Path.filename().string();
}

// Runs one board command to its end, printing what the board prints.
class TToolRun
{
public:
    // Everything the session prints passes through do_Output, which either prints it or collects
    // it for do_Get and do_Query.
    explicit TToolRun(const TOptions &AOptions)
        : FOptions(AOptions), FSession([this](const std::string &AText) { do_Output(AText); })
    {
        // Lets the SIGINT handler reach this session; the destructor clears it again, so the
        // handler never sees a gone session.
        RunningSession = &FSession;
        // A device that goes away without a failed read (its file is just gone) ends the run
        // as a lost port all the same.
        QObject::connect(&FPresence, &QTimer::timeout, [this] {
            const std::string Port = TSerial::Obj().Port();
            // Checked only while connected to a known port; the serial link is closed before the
            // session hears of the loss.
            if (TSerial::Obj().Connected() && !Port.empty() && !TVemtoBoard::Obj().IsPresent(Port)) {
                TSerial::Obj().Close();
                FSession.PortLost();
            }
        });
        // The presence check runs every 500 ms for the whole run, on the event loop that Wait
        // keeps going.
        FPresence.start(500);
    }
    ~TToolRun() { RunningSession = nullptr; }

    int Execute()
    {
        const std::string &Command = FOptions.Words[0];
        const std::string Argument = FOptions.Words.size() > 1 ? FOptions.Words[1] : std::string();
        // Each branch starts one session operation and falls through to a single Wait and
        // do_Finish; get, cat and update return by themselves because they need their own waits.
        if (Command == "run" || Command == "put") {
            const std::optional<std::string> Text = ReadLocalFile(Argument);
            if (!Text) {
                Message("cannot read " + Argument);
                // A local file that cannot be read is a usage error, not a board error.
                return ecUsage;
            }
            // Checked before anything reaches the board, so an oversized file leaves the board
            // untouched.
            if (Text->size() > TSerialUnit::MaxTransferSize) {
                Message(Argument + " is larger than 1 MiB, more than the board takes");
                return ecUsage;
            }
            if (Command == "run") {
                // Only run and exec read the tool's standard input; every other command leaves it
                // alone.
                do_PassInput();
                FSession.RunCode(*Text);
            } else
                FSession.SaveToFile(FOptions.Words.size() > 2 ? FOptions.Words[2]
                                                              : std::filesystem::path(Argument).filename().string(),
                                    *Text);
        } else if (Command == "get") {
            return do_Get(Argument, FOptions.Words.size() > 2 ? FOptions.Words[2]
                                                              : std::filesystem::path(Argument).filename().string());
        } else if (Command == "exec") {
            do_PassInput();
            FSession.RunCode(Argument);
        } else if (Command == "ls") {
            // The same file listing the terminal's "/list" command gives.
            FSession.Command("/list");
        } else if (Command == "cat") {
            // The file's bytes exactly: its last line without a line end, its CR LF.
            return do_Get(Argument.find('.') == std::string::npos ? Argument + ".py" : Argument, {});
        } else if (Command == "rm") {
            // Silent when done and a board error (exit 1) when the file is missing, as rm is;
            // the terminal's "/del" tells a student either way instead.
            FSession.RunCode("import os\nos.remove(" + TBoardCode::PythonString(Argument) + ")\n");
        } else if (Command == "reset") {
            FSession.Reset();
        } else {
            // Only update gets here: ports, post and flash are handled in main and never reach
            // TToolRun.
            return do_Update();
        }
        return do_Finish(FSession.Wait(FOptions.TimeOutMs));
    }

private:
    // A program still running at the time-out is interrupted, so that the board goes back to
    // its prompt as after every other ending.
    int do_Finish(TBoardSession::TResult AResult)
    {
        // Partial output is flushed before ExitCode writes its time-out message, and the session
        // is abandoned only after it.
        if (AResult == TBoardSession::srTimeOut)
            FSession.FlushPartial();
        const int Code = ExitCode(AResult);
        if (AResult == TBoardSession::srTimeOut)
            FSession.Abandon();
        return Code;
    }

    // The tool's standard input, piped or typed, goes to the running program as its answers,
    // line by line and byte for byte (Korean too; the run's input() decodes them).
    void do_PassInput()
    {
        // The event loop fires activated whenever standard input has bytes or has reached its end.
        FInput = std::make_unique<QSocketNotifier>(StandardInputHandle(), QSocketNotifier::Read);
        QObject::connect(FInput.get(), &QSocketNotifier::activated, [this] {
            char Buffer[4096];
            const long Count = ReadSome(StandardInputHandle(), Buffer, sizeof Buffer);
            // Disabling the notifier keeps it from firing again and again at end of input; a last
            // line without a line end is still sent as an answer.
            if (Count <= 0) {
                // The end of the input (or an error): nothing more comes.
                FInput->setEnabled(false);
                if (!FInputLine.empty())
                    TSerial::Obj().Answer(std::exchange(FInputLine, std::string()));
                return;
            }
            FInputLine.append(Buffer, static_cast<std::size_t>(Count));
            // Lines may span reads: "ab" then "c\nd\n" leaves "abc\nd\n", which answers "abc" and
            // then "d" and leaves nothing; "abc\r\n" from a Windows terminal answers "abc".
            for (auto End = FInputLine.find('\n'); End != std::string::npos; End = FInputLine.find('\n')) {
                std::string Line = FInputLine.substr(0, End);
                FInputLine.erase(0, End + 1);
                if (!Line.empty() && Line.back() == '\r')
                    Line.pop_back();
                TSerial::Obj().Answer(Line);
            }
        });
    }

    // FCapture is set only during the Waits of do_Get and do_Query; otherwise the board's text
    // goes straight to standard output.
    void do_Output(const std::string &AText)
    {
        if (FCapture)
            *FCapture += AText;
        else
            Print(AText);
    }

    // The file arrives in records that are checked before anything is written here.
    int do_Get(const std::string &AName, const std::string &ALocal)
    {
        std::string Output;
        // The capture collects the encoded records; when the read did not end done, they are
        // printed so the board's own error shows.
        FCapture = &Output;
        FSession.ReadFile(AName);
        const TBoardSession::TResult Result = FSession.Wait(FOptions.TimeOutMs);
        FCapture = nullptr;
        if (Result != TBoardSession::srDone) {
            Print(Output);
            return do_Finish(Result);
        }
        TBoardFile::TDecodeProblem Problem;
        // Decode gives nothing for a file too large or one that did not arrive whole, and Problem
        // tells which; either way nothing is written locally.
        const std::optional<std::string> Data = TBoardFile::Decode(Output, &Problem);
        if (!Data) {
            Message(Problem == TBoardFile::dpTooLarge
                        ? AName + " brought more than " + std::to_string(TBoardFile::MaxFileBytes / (1024 * 1024))
                              + " MB, more than a board's file can be; nothing was written"
                        : AName + " did not arrive whole; nothing was written");
            return ecBoardError;
        }
        // No local name: the file goes to standard output.
        if (ALocal.empty()) {
            Print(*Data);
            return ecOk;
        }
        // An existing local file is replaced; a failed write or flush is the local side's fault,
        // so it exits as a usage error, not a board error.
        std::ofstream File(ALocal, std::ios::binary | std::ios::trunc);
        if (!File.write(Data->data(), static_cast<std::streamsize>(Data->size())) || !File.flush()) {
            Message("cannot write " + ALocal);
            return ecUsage;
        }
        return ecOk;
    }

    // Runs ASource quietly and answers the library versions it reported, or an exit code.
    std::optional<int> do_Query(const TLibraryVersions::TVersions &AExpected, TLibraryVersions::TVersions &AReported)
    {
        std::string Output;
        FCapture = &Output;
        FSession.RunCode(TLibraryVersions::QueryProgram(AExpected));
        const TBoardSession::TResult Result = FSession.Wait(FOptions.TimeOutMs);
        FCapture = nullptr;
        if (Result != TBoardSession::srDone) {
            Print(Output);
            return do_Finish(Result);
        }
        AReported = TLibraryVersions::Answers(Output);
        return std::nullopt;
    }

    // The flow is: pick the library, query the board's versions, run the board's update only when
    // something is outdated, query again, then report which files were rewritten and which are
    // still outdated.
    int do_Update()
    {
        if (FOptions.Library.empty()) {
            // The board's banner names its type and version, which pick the library.
            FSession.Reset();
            if (const int Code = do_Finish(FSession.Wait(FOptions.TimeOutMs)); Code != ecOk)
                return Code;
            // "unknown" means the board's type and version match no library this program carries.
            if (GetBoardVersion() == "unknown") {
                Message("this program has no library for the board (" + GetBoardType() + ")");
                return ecBoardError;
            }
        } else if (!UseLibraryFolder(FOptions.Library)) {
            Message(FOptions.Library + " is not a library folder (.../common/py/TYPE/VERSION)");
            return ecUsage;
        }
        const std::string Library = GetPythonLibPath();
        const TLibraryVersions::TVersions Expected = TLibraryVersions::Expected(Library);
        // The library path already ends with a separator, since update.py is appended to it
        // directly.
        if (Expected.empty() || !FileExists(Library + "update.py")) {
            Message(Library + " holds no versions.json with files or no update.py");
            return ecUsage;
        }
        TLibraryVersions::TVersions Before;
        if (const std::optional<int> Code = do_Query(Expected, Before))
            return *Code;
        // Example: before the update a.py and b.py are outdated, after it only b.py: "rewritten:
        // a.py" goes to standard output, "still outdated: b.py" to the messages, and the exit code
        // is 1.
        const std::vector<std::string> Outdated = TLibraryVersions::Outdated(Expected, Before);
        if (!Outdated.empty()) {
            FSession.Update();
            if (const int Code = do_Finish(FSession.Wait(FOptions.TimeOutMs)); Code != ecOk)
                return Code;
        }
        TLibraryVersions::TVersions After;
        if (const std::optional<int> Code = do_Query(Expected, After))
            return *Code;
        const std::vector<std::string> Left = TLibraryVersions::Outdated(Expected, After);
        for (const std::string &Name : Outdated)
            if (std::find(Left.begin(), Left.end(), Name) == Left.end())
                Print("rewritten: " + Name + "\n");
        for (const std::string &Name : Left)
            Message("still outdated: " + Name);
        // Said only when nothing was outdated at first; the second query still runs to confirm it.
        if (Outdated.empty())
            Print("the library is up to date\n");
        return Left.empty() ? ecOk : ecBoardError;
    }

    // A reference: the options must outlive the run, as main's do.
    const TOptions &FOptions;
    TBoardSession FSession;
    // Points at a local string in do_Get or do_Query only while its Wait runs, and is reset right
    // after, so it never outlives that string.
    std::string *FCapture = nullptr;
    std::unique_ptr<QSocketNotifier> FInput;
    QTimer FPresence;
    std::string FInputLine;
};

int Connect(const TOptions &AOptions)
{
    // A port named with --port wins over the lookup by USB bridge.
    const std::string Port = AOptions.Port.empty() ? TVemtoBoard::Obj().GetPort() : AOptions.Port;
    if (Port.empty()) {
        Message("no board found on a CP210x or CH340 port; name one with --port");
        return ecNoPort;
    }
    TSerial::Obj().Connect(Port, false);
    if (TSerial::Obj().Connected())
        return ecOk;
    const std::string &Error = TSerial::Obj().LastError();
    // The port opened, but no board answered on it.
    if (Error == TSerial::NoAnswer) {
        Message("no board answers on " + Port + "; is the board plugged in, and is this its port?");
    } else if (Error.find("(Error: " + std::to_string(EBUSY) + ")") != std::string::npos) {
        // Another program holds the port; when that is the VemtoCODE window, it can be reached.
        QLocalSocket Window;
        Window.connectToServer(QString::fromStdString(TJavaScript::ServerName()));
        if (Window.waitForConnected(500))
            Message(Port
                    + " is held by the VemtoCODE window; close the window's connection, or reach the board "
                      "through the window with: vemto post TEXT");
        else
            Message(Port + " is held by another program; close it and try again");
    } else {
        Message("cannot open " + Port + ": " + Error);
    }
    return ecNoPort;
}

// A lost port wins over whatever outcome the install reports; Cancelled, the Ctrl+C case, ends as
// 130.
int FlashExitCode(const TFlashResult &AResult)
{
    if (AResult.PortLost)
        return ecNoPort;
    switch (AResult.Outcome) {
    case TFlashOutcome::Installed:
        return ecOk;
    case TFlashOutcome::BadImage:
    case TFlashOutcome::WrongChip:
    case TFlashOutcome::UnknownChip:
        return ecWrongImage;
    case TFlashOutcome::NoAnswer:
        return ecNoLoader;
    case TFlashOutcome::Interrupted:
    case TFlashOutcome::VerifyFailed:
        return ecWriteCut;
    case TFlashOutcome::NoPrompt:
        return ecTimeOut;
    case TFlashOutcome::Cancelled:
        break;
    }
    return ecInterrupted;
}

// Only ChipFound uses AChip; AwaitingPrompt, and any value the switch does not list, gives the
// prompt text.
std::string StepText(TFlashStep AStep, const std::string &AChip)
{
    switch (AStep) {
    case TFlashStep::EnteringLoader:
        return "starting the board's ROM loader";
    case TFlashStep::ChipFound:
        return "the board has an " + AChip;
    case TFlashStep::Writing:
        return "writing";
    case TFlashStep::Verifying:
        return "verifying";
    case TFlashStep::Restarting:
        return "restarting the board";
    case TFlashStep::PressEn:
        return "press and let go of EN on the board to start MicroPython";
    case TFlashStep::AwaitingPrompt:
        break;
    }
    return "waiting for MicroPython's prompt";
}

// Installs the image on the board, telling each step and the write's progress on standard
// error; done only once MicroPython's prompt answered.
int Flash(const TOptions &AOptions)
{
    // Present, since ParseOptions lets flash through only with exactly one argument.
    const std::string &File = AOptions.Words[1];
    std::string Bytes;
    std::string Error;
    // The file is read and the image checked before any port is opened, so a bad image exits 5
    // with nothing written.
    if (!TFirmwareFolder::ReadFile(File, Bytes, Error)) {
        Message("cannot read " + File + ": " + Error);
        return ecUsage;
    }
    if (!TFirmwareImage::Read(Bytes, Error)) {
        Message(File + " cannot be installed: " + Error);
        return ecWrongImage;
    }
    const std::string PortName = AOptions.Port.empty() ? TVemtoBoard::Obj().GetPort() : AOptions.Port;
    if (PortName.empty()) {
        Message("no board found on a CP210x or CH340 port; name one with --port");
        return ecNoPort;
    }
    // Flashing opens its own port object through the ROM loader and never calls Connect or
    // TSerial.
    TSerialFlashPort Port(QString::fromStdString(PortName));
    if (!Port.Open(Error)) {
        Message("cannot open " + PortName + ": " + Error);
        return ecNoPort;
    }
    TFirmwareInstall Install(Port, Bytes);
    // The time-out bounds the waits for the student's hands: BOOT held, EN pressed.
    Install.BootHeldWaitMs = AOptions.TimeOutMs;
    Install.PressEnWaitMs = AOptions.TimeOutMs;
    TFlashProgress Progress;
    QElapsedTimer Clock;
    Clock.start();
    // Starting at -1 makes -1 / 5 equal 0 by truncation, so 0 to 4 percent stay silent: 3 gives 0
    // against 0 and is skipped, 5 gives 1 and prints "5% written", 7 is skipped and 10 prints
    // again.
    int ToldPercent = -1;
    Install.OnStep = [](TFlashStep AStep, const std::string &AChip) { Message(StepText(AStep, AChip)); };
    Install.OnNeedsBootHeld = [] {
        Message("the board does not start its loader by itself: hold BOOT down, press and let go of EN, then let "
                "go of BOOT");
    };
    Install.OnProgress = [&](std::size_t ADone, std::size_t ATotal) {
        Progress.Report(ADone, ATotal, Clock.elapsed());
        constexpr int Every = 5;
        if (Progress.Percent() / Every == ToldPercent / Every)
            return;
        ToldPercent = Progress.Percent();
        // A negative value means no estimate yet, and the time-left part is left out.
        const int Left = Progress.SecondsLeft();
        Message(std::to_string(ToldPercent) + "% written"
                + (Left < 0 ? std::string() : ", about " + std::to_string(Left) + " s left"));
    };
    // Install is a local, so the pointer is set only for the length of Run and cleared right after
    // it.
    RunningInstall = &Install;
    std::signal(SIGINT, on_SIGINT);
    const TFlashResult Result = Install.Run();
    RunningInstall = nullptr;
    if (Result.Outcome == TFlashOutcome::Installed)
        Message(Result.Message + "; MicroPython answers on " + PortName);
    else
        Message(Result.Message);
    return FlashExitCode(Result);
}

} // namespace

int main(int argc, char *argv[])
{
    // The program's own name is dropped; --version counts only when it is the sole argument, so
    // "--version --verbose" goes on to the parser and fails as an unknown option.
    std::vector<std::string> Arguments(argv + 1, argv + argc);
    if (Arguments == std::vector<std::string>{"--version"}) {
        std::printf("vemto %s\n", VEMTO_VERSION);
        return ecOk;
    }
    const std::optional<TOptions> Options = ParseOptions(Arguments);
    // Done before the usage text is written, so that too goes out through MessageFd.
    if (!Options || !Options->Verbose)
        SilenceDebugLines();
    if (!Options) {
        WriteAll(MessageFd, Usage);
        return ecUsage;
    }
    // Made only after parsing; the run's timers, notifiers and sockets need its event loop.
    QCoreApplication Application(argc, argv);
    // A developer's tool: what the link says for itself (a file count, a board's start-up words)
    // is in English, whatever the window's language.
    SetCountry(GetCountry(), "English");
    LoadLanguageStrings();
    // Changes the transfer setting only when --transfer was given.
    if (Options->FastTransfer)
        SetFastTransfer(*Options->FastTransfer);
    const std::string &Command = Options->Words[0];
    // ports, post and flash run without Connect; flash opens its own port.
    if (Command == "ports")
        return ListPorts();
    if (Command == "post")
        return Post(Options->Words[1]);
    if (Command == "flash")
        return Flash(*Options);
    if (const int Code = Connect(*Options); Code != ecOk)
        return Code;
    // Installed only after Connect succeeded, so a Ctrl+C while connecting ends the process in the
    // default way.
    std::signal(SIGINT, on_SIGINT);
    // The run object lives until Execute returns; the serial link is closed after it whatever the
    // result.
    const int Code = TToolRun(*Options).Execute();
    TSerial::Obj().Close();
    return Code;
}
