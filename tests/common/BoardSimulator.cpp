/*
 * Runs the simulated board as a node script under socat, which gives it a pty and puts a symbolic
 * link to that pty in the working folder; the flash folder beside the link stands for the board's
 * file system and is read and written directly. Start prepares the folder and the flash files,
 * launches socat and waits for the link. It then resolves the link to the real device, holds the
 * device open with its own descriptor and reads from that descriptor until the banner and prompt
 * appear. Stop undoes all of it and runs before each Start, from Fail and from the destructor, so
 * a failed start leaves nothing running.
 */
#include "BoardSimulator.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include "Wait.h"

namespace {

const char *const BoardPrompt = ">>> ";
const char *const BannerStart = "MicroPython v";

// socat splits its address arguments at these characters; such paths cannot be passed.
bool SafeForSocat(const std::string &APath)
{
    // Example: a folder /tmp/a b would be split at the blank, so such a path is turned down before
    // socat is started.
    return APath.find_first_of(" ,:!\"'\\") == std::string::npos;
}

std::filesystem::path FlashPath(const std::string &AFolder, const std::string &AName)
{
    return std::filesystem::path(AFolder) / "flash" / AName;
}

} // namespace

TBoardSimulator::TBoardSimulator() : TBoardSimulator(TOptions())
{}

TBoardSimulator::TBoardSimulator(TOptions AOptions) : FOptions(std::move(AOptions))
{}

TBoardSimulator::~TBoardSimulator()
{
    Stop();
}

bool TBoardSimulator::Fail(const std::string &AText)
{
    FErrorText = AText;
    Stop();
    return false;
}

bool TBoardSimulator::Start()
{
    // Stopping first lets Start be called again on a running simulator; the texts from the
    // previous start are dropped.
    Stop();
    FErrorText.clear();
    FStartText.clear();
    if (FOptions.Folder.empty()) {
        // The temporary folder lives until Stop resets FTempDir, and the link and the flash files
        // go away with it.
        FTempDir = std::make_unique<QTemporaryDir>();
        if (!FTempDir->isValid())
            return Fail("cannot create a temporary folder");
        FFolder = FTempDir->path().toStdString();
    } else {
        FFolder = FOptions.Folder;
    }
    const std::string Script = std::string(VEMTO_SOURCE_DIR) + "/tests/boardsim/board.mjs";
    if (!std::filesystem::exists(std::string(VEMTO_SOURCE_DIR) + "/tests/boardsim/node_modules"))
        return Fail("tests/boardsim/node_modules is missing: run scripts/setup.sh");
    const QString Node = QStandardPaths::findExecutable("node");
    const QString Socat = QStandardPaths::findExecutable("socat");
    if (Node.isEmpty() || Socat.isEmpty())
        return Fail("node and socat must be on the PATH");
    if (!SafeForSocat(FFolder) || !SafeForSocat(Script) || !SafeForSocat(Node.toStdString())
        || !SafeForSocat(FOptions.Firmware))
        return Fail("paths for socat must not contain blanks or any of ,:!\"'\\");

    std::error_code Error;
    std::filesystem::create_directories(FlashFolder(), Error);
    if (Error)
        return Fail("cannot create the flash folder: " + Error.message());
    for (const auto &[Name, Text] : FOptions.FlashFiles)
        WriteFlashFile(Name, Text);
    // A link left in the same folder by an earlier run would satisfy the wait below before socat
    // makes its own, so it is removed first.
    std::filesystem::remove(LinkName(), Error);

    // Example with PaceBaud 115200 and Firmware v1.22.2: node board.mjs --flash FOLDER/flash
    // --pace 115200 --firmware v1.22.2. socat runs it as one EXEC string, which is why every part
    // must pass SafeForSocat.
    std::string Command = Node.toStdString() + " " + Script + " --flash " + FlashFolder();
    if (FOptions.PaceBaud > 0)
        Command += " --pace " + std::to_string(FOptions.PaceBaud);
    if (!FOptions.Firmware.empty())
        Command += " --firmware " + FOptions.Firmware;
    FProcess = std::make_unique<QProcess>();
    // socat's diagnostics reach the test's error output and its standard output is discarded; the
    // board's conversation runs over the pty.
    FProcess->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    FProcess->setStandardOutputFile(QProcess::nullDevice());
    // raw and echo=0 keep the pty from echoing or translating bytes, and pipes hands the node
    // script the pty's data on its standard input and output.
    FProcess->start(Socat, {QString::fromStdString("pty,raw,echo=0,link=" + LinkName()),
                            QString::fromStdString("EXEC:" + Command + ",pipes")});
    if (!FProcess->waitForStarted(5000))
        return Fail("socat did not start: " + FProcess->errorString().toStdString());
    if (!WaitUntil(
            [this] {
                // The wait also ends when socat exits, so a socat that fails early is reported
                // without running out the full timeout; the state check after it tells the two
                // endings apart.
                return QFileInfo::exists(QString::fromStdString(LinkName())) || FProcess->state() != QProcess::Running;
            },
            FOptions.StartTimeOutMs)
        || FProcess->state() != QProcess::Running)
        return Fail("socat did not create " + LinkName());
    // canonical follows the link to the /dev/pts device that PortName reports.
    FPortName = std::filesystem::canonical(LinkName(), Error).string();
    if (Error)
        return Fail("cannot resolve " + LinkName() + ": " + Error.message());
    // Opened non-blocking and without becoming the controlling terminal; ReadUntilPrompt reads the
    // banner through this same descriptor.
    FHoldFd = ::open(FPortName.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (FHoldFd < 0)
        return Fail("cannot open " + FPortName);
    termios Settings{};
    // If the settings cannot be read, the pty keeps whatever socat set.
    if (tcgetattr(FHoldFd, &Settings) == 0) {
        cfmakeraw(&Settings);
        tcsetattr(FHoldFd, TCSANOW, &Settings);
    }
    return ReadUntilPrompt();
}

bool TBoardSimulator::ReadUntilPrompt()
{
    using namespace std::chrono;
    const auto Deadline = steady_clock::now() + milliseconds(FOptions.StartTimeOutMs);
    for (;;) {
        const auto Banner = FStartText.find(BannerStart);
        // Start is done once the banner has appeared anywhere and the text so far ends in the
        // prompt; a prompt seen before any banner does not count.
        if (Banner != std::string::npos && FStartText.size() >= 4
            && FStartText.compare(FStartText.size() - 4, 4, BoardPrompt) == 0)
            return true;
        const auto Left = duration_cast<milliseconds>(Deadline - steady_clock::now()).count();
        if (Left <= 0 || FProcess->state() != QProcess::Running)
            return Fail("the board printed no prompt; it printed: " + FStartText);
        pollfd Poll{FHoldFd, POLLIN, 0};
        // Polling at most 100 ms at a time lets the loop notice the deadline or an exited socat
        // soon; a read that yields nothing is ignored and the loop polls again.
        if (::poll(&Poll, 1, static_cast<int>(std::min<long long>(Left, 100))) > 0) {
            char Buffer[1024];
            const auto Count = ::read(FHoldFd, Buffer, sizeof(Buffer));
            if (Count > 0)
                FStartText.append(Buffer, static_cast<size_t>(Count));
        }
    }
}

void TBoardSimulator::Stop()
{
    if (FProcess) {
        // socat is first asked to end; only one still running after three seconds is killed.
        FProcess->terminate();
        if (!FProcess->waitForFinished(3000)) {
            FProcess->kill();
            FProcess->waitForFinished(3000);
        }
        FProcess.reset();
    }
    if (FHoldFd >= 0) {
        ::close(FHoldFd);
        FHoldFd = -1;
    }
    FPortName.clear();
    // Resetting the temporary folder deletes it together with the link and the flash files; a
    // folder given in the options is kept.
    FTempDir.reset();
}

// The board is socat's child: the button is a signal to it.
void TBoardSimulator::PressReset() const
{
    if (!FProcess)
        return;
    // The children list of socat's main thread holds the pids of its direct children, the node
    // board among them, and each one gets SIGUSR1.
    const std::string Pid = std::to_string(FProcess->processId());
    std::ifstream Children("/proc/" + Pid + "/task/" + Pid + "/children");
    for (long long Child = 0; Children >> Child;)
        ::kill(static_cast<pid_t>(Child), SIGUSR1);
}

bool TBoardSimulator::Running() const
{
    return FProcess && FProcess->state() == QProcess::Running;
}

std::string TBoardSimulator::PortName() const
{
    return FPortName;
}

std::string TBoardSimulator::LinkName() const
{
    return FFolder + "/board";
}

std::string TBoardSimulator::FlashFolder() const
{
    return FFolder + "/flash";
}

std::string TBoardSimulator::StartText() const
{
    return FStartText;
}

std::string TBoardSimulator::ErrorText() const
{
    return FErrorText;
}

void TBoardSimulator::WriteFlashFile(const std::string &AName, const std::string &AText) const
{
    const auto Path = FlashPath(FFolder, AName);
    std::filesystem::create_directories(Path.parent_path());
    // Parent folders are made first, so names such as lib/x.py work; the binary mode keeps line
    // endings as given.
    std::ofstream(Path, std::ios::binary) << AText;
}

std::string TBoardSimulator::ReadFlashFile(const std::string &AName) const
{
    // A missing file gives an empty text rather than an error.
    std::ifstream File(FlashPath(FFolder, AName), std::ios::binary);
    std::ostringstream Text;
    Text << File.rdbuf();
    return Text.str();
}

bool TBoardSimulator::FlashFileExists(const std::string &AName) const
{
    return std::filesystem::is_regular_file(FlashPath(FFolder, AName));
}

std::vector<std::string> TBoardSimulator::FlashFileNames() const
{
    std::vector<std::string> Names;
    std::error_code Error;
    // The error_code overload makes a missing flash folder give no names instead of throwing;
    // names are relative to the flash root and sorted into a stable order.
    for (const auto &Entry : std::filesystem::recursive_directory_iterator(FlashFolder(), Error))
        if (Entry.is_regular_file())
            Names.push_back(std::filesystem::relative(Entry.path(), FlashFolder()).string());
    std::sort(Names.begin(), Names.end());
    return Names;
}
