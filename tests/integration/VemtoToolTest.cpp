/*
 * Runs the built vemto command-line tool as a separate process against simulated boards and checks
 * its standard output, standard error and exit code. RunTool starts the tool, feeds it optional
 * standard input, waits up to a minute and collects both streams. VemtoToolTest puts the library's
 * disk.py on a simulated board's flash and adds --port for that board to each run. VemtoFlashTest
 * drives the flash command against a ROM-loader board behind a pseudo-terminal. The exit codes
 * checked here are 0 for success, 1 for a board error, 2 for usage, 3 for the port, 4 for a
 * time-out, 5, 6 and 7 for failed installs, and 130 for an interrupt.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/BoardPty.h"
#include "common/BoardSimulator.h"
#include "common/FirmwareFile.h"
#include "common/RomBoardPty.h"
#include "common/Wait.h"

#include <csignal>
#include <unistd.h>

namespace {

// VEMTO_PROGRAM_DIR is a string-literal macro, joined to "/vemto" at compile time.
const QString Tool = VEMTO_PROGRAM_DIR "/vemto";
constexpr int ToolTimeOutMs = 60000;

// One finished run of the tool.
struct TToolRun {
    int ExitCode = -1;
    std::string Out;
    std::string Err;
};

// The board lists files in the order its file system keeps them.
std::string SortedLines(const std::string &AText)
{
    // SkipEmptyParts drops the empty piece after the final newline, and the join puts one newline
    // back. Example: "b\na\n" becomes "a\nb\n". The "3 file(s)" header stays first because digits
    // sort before lower-case letters.
    QStringList Lines = QString::fromStdString(AText).split('\n', Qt::SkipEmptyParts);
    Lines.sort();
    return (Lines.join('\n') + '\n').toStdString();
}

TToolRun RunTool(const QStringList &AArguments, const std::string *AInput = nullptr)
{
    QProcess Process;
    Process.start(Tool, AArguments);
    // All input is written at once and the write channel is then closed, so the tool sees end of
    // input after the given lines.
    if (AInput) {
        Process.write(AInput->data(), static_cast<qint64>(AInput->size()));
        Process.closeWriteChannel();
    }
    TToolRun Run;
    // On time-out the process is killed and reaped so it does not outlive the test. ExitCode stays
    // -1 and Err explains why, so any expected code fails with a readable message.
    if (!Process.waitForFinished(ToolTimeOutMs)) {
        Process.kill();
        Process.waitForFinished();
        Run.Err = "the tool did not end";
        return Run;
    }
    // A crash or kill also gives -1, so a test expecting a real code cannot pass on an abnormal
    // end.
    Run.ExitCode = Process.exitStatus() == QProcess::NormalExit ? Process.exitCode() : -1;
    Run.Out = Process.readAllStandardOutput().toStdString();
    Run.Err = Process.readAllStandardError().toStdString();
    return Run;
}

// A simulated board with the board library on its flash, and a folder for local files.
class VemtoToolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Stops the test at once when the tool binary has not been built, instead of failing every
        // run with a start error.
        ASSERT_TRUE(std::filesystem::exists(Tool.toStdString())) << "build the vemto target first";
        TBoardSimulator::TOptions Options;
        // Only disk.py is on the flash at the start, which is why the end-to-end ls expects three
        // files after two puts.
        Options.FlashFiles = {{"disk.py", ReadLibraryFile("disk.py")}};
        FBoard = std::make_unique<TBoardSimulator>(Options);
        ASSERT_TRUE(FBoard->Start()) << FBoard->ErrorText();
    }

    static std::string ReadLibraryFile(const std::string &AName)
    {
        QFile File(QString::fromStdString(VEMTO_SOURCE_DIR "/content/common/py/Toru/v1.9.4/" + AName));
        // A library file that cannot be read gives an empty string, so comparisons against it
        // compare with empty text instead of aborting.
        return File.open(QIODevice::ReadOnly) ? File.readAll().toStdString() : std::string();
    }

    QString LocalFile(const QString &AName, const std::string &AText)
    {
        // FLocal is a temporary folder removed with the fixture, so local files never outlast the
        // test.
        const QString Path = FLocal.filePath(AName);
        QFile File(Path);
        EXPECT_TRUE(File.open(QIODevice::WriteOnly));
        File.write(AText.data(), static_cast<qint64>(AText.size()));
        return Path;
    }

    TToolRun Board(QStringList AArguments, const std::string *AInput = nullptr)
    {
        // The fixture's port goes first, so AArguments may still add options such as --transfer
        // before the command.
        return RunTool(QStringList{"--port", QString::fromStdString(FBoard->PortName())} + AArguments, AInput);
    }

    std::unique_ptr<TBoardSimulator> FBoard;
    QTemporaryDir FLocal;
};

} // namespace

TEST_F(VemtoToolTest, CommandsWorkOnTheBoardEndToEnd)
{
    // The Korean text checks that UTF-8 output comes back unchanged through the tool.
    const QString Program = LocalFile("prog.py", "for i in range(2):\n    print('줄', i)\n");
    const QString Upload = LocalFile("up.py", "x = 'a#b'\n");
    // Steps run in order on one board and depend on each other: both puts come before ls and cat,
    // rm removes only the copy, and the listdir step confirms what remains.
    struct {
        QStringList Arguments;
        int ExitCode;
        std::string Out;
    } const Steps[] = {
        {{"run", Program}, 0, "줄 0\n줄 1\n"},
        {{"exec", "print(6 * 7)"}, 0, "42\n"},
        {{"exec", "print('>>> x')\nprint('... y')"}, 0, ">>> x\n... y\n"},
        {{"put", Upload}, 0, ""},
        {{"put", Upload, "copy.py"}, 0, ""},
        {{"ls"}, 0, "3 file(s)\ncopy.py\ndisk.py\nup.py\n"},
        {{"cat", "up"}, 0, "x = 'a#b'\n"},
        {{"rm", "copy.py"}, 0, ""},
        {{"exec", "import os\nprint(sorted(os.listdir('')))"}, 0, "['disk.py', 'up.py']\n"},
        {{"reset"}, 0, ""},
        {{"exec", "print('after reset')"}, 0, "after reset\n"},
    };
    for (const auto &Step : Steps) {
        const TToolRun Run = Board(Step.Arguments);
        const std::string Name = Step.Arguments.join(' ').toStdString();
        EXPECT_EQ(Run.ExitCode, Step.ExitCode) << Name << "\n" << Run.Err;
        // After reset only the absence of framing text is checked. The ls output is sorted first,
        // because the board lists files in its own order.
        if (Step.Arguments[0] == "reset")
            EXPECT_EQ(Run.Out.find("_codes_"), std::string::npos) << Run.Out;
        else if (Step.Arguments[0] == "ls")
            EXPECT_EQ(SortedLines(Run.Out), Step.Out) << Name;
        else
            EXPECT_EQ(Run.Out, Step.Out) << Name;
    }
    // The flash is read directly, so the result does not rest on the tool's own cat and ls.
    EXPECT_EQ(FBoard->ReadFlashFile("up.py"), "x = 'a#b'\n");
    EXPECT_FALSE(FBoard->FlashFileExists("copy.py"));
}

// put and get move files byte for byte in either transfer mode, on either firmware: text with
// every kind of line end and character, and binary data.
TEST_F(VemtoToolTest, PutAndGetKeepEveryByte)
{
    // Each byte value from 0 to 255 appears once; the file holds that sequence twice, 512 bytes.
    std::string Binary;
    for (int Byte = 0; Byte < 256; ++Byte)
        Binary += static_cast<char>(Byte);
    // The text mixes \n, \r\n and a lone \r before a tab, plus a backslash, braces, Korean and a
    // 3000-character run.
    const std::pair<std::string, std::string> Files[] = {
        {"text.py",
         "# Version: 1.0\ns = '''a\n    b # c'''\r\nt = '\\' + \"{mod}\"\r\tu = '보드'\n" + std::string(3000, 'x')},
        {"data.bin", Binary + Binary},
    };
    // Each firmware gets a fresh board, which replaces and destroys the one SetUp made.
    for (const char *Firmware : {"v1.9.4", "v1.22.2"}) {
        TBoardSimulator::TOptions Options;
        Options.Firmware = Firmware;
        FBoard = std::make_unique<TBoardSimulator>(Options);
        ASSERT_TRUE(FBoard->Start()) << FBoard->ErrorText();
        for (const char *Mode : {"fast", "echo"}) {
            for (const auto &[Name, Data] : Files) {
                const std::string Label = std::string(Firmware) + " " + Mode + " " + Name;
                const QString Local = LocalFile(QString::fromStdString(Name), Data);
                const TToolRun Put = Board({"--transfer", Mode, "put", Local});
                EXPECT_EQ(Put.ExitCode, 0) << Label << "\n" << Put.Err;
                EXPECT_EQ(FBoard->ReadFlashFile(Name), Data) << Label;
                // The same local copy path is used each round and removed after the check, so a
                // copy left by an earlier round cannot make a later one pass.
                const QString Copy = FLocal.filePath("copy");
                const TToolRun Get = Board({"--transfer", Mode, "get", QString::fromStdString(Name), Copy});
                EXPECT_EQ(Get.ExitCode, 0) << Label << "\n" << Get.Err;
                QFile File(Copy);
                ASSERT_TRUE(File.open(QIODevice::ReadOnly)) << Label;
                EXPECT_EQ(File.readAll().toStdString(), Data) << Label;
                File.remove();
            }
        }
    }
    // Getting a missing file must end with code 1, report the board's OSError on standard output,
    // and leave no local file behind.
    const TToolRun Missing = Board({"get", "missing.py", FLocal.filePath("missing.py")});
    EXPECT_EQ(Missing.ExitCode, 1) << Missing.Err;
    EXPECT_NE(Missing.Out.find("OSError"), std::string::npos) << Missing.Out;
    EXPECT_FALSE(QFile::exists(FLocal.filePath("missing.py")));
}

TEST_F(VemtoToolTest, FailuresHaveTheirExitCodes)
{
    struct {
        const char *Name;
        QStringList Arguments;
        int ExitCode;
        std::string Out;
        std::string Err;
    } const Cases[] = {
        {"BoardError", {"exec", "print('x')\n1/0"}, 1, "ZeroDivisionError", ""},
        {"MissingFileOnBoard", {"cat", "nothing"}, 1, "OSError", ""},
        {"TimeOut", {"--timeout", "1", "exec", "while True:\n    pass"}, 4, "", "time"},
        {"NoCommand", {}, 2, "", "usage:"},
        {"UnknownCommand", {"dance"}, 2, "", "usage:"},
        {"MissingArgument", {"cat"}, 2, "", "usage:"},
        {"BadTimeOut", {"--timeout", "soon", "ls"}, 2, "", "usage:"},
        {"BadTransfer", {"--transfer", "slow", "ls"}, 2, "", "usage:"},
        {"UnreadableLocalFile", {"run", "/nonexistent/prog.py"}, 2, "", "/nonexistent/prog.py"},
        {"MissingPort",
         {"--port", "/dev/vemto-no-such-port", "ls"},
         3,
         "",
         "/dev/vemto-no-such-port: Unable to open com port (Error: 2): No such file or directory"},
    };
    for (const auto &Case : Cases) {
        // Cases that name their own port go straight to RunTool, so the fixture's port is not
        // added as a second --port.
        const TToolRun Run = Case.Arguments.contains("--port") ? RunTool(Case.Arguments) : Board(Case.Arguments);
        EXPECT_EQ(Run.ExitCode, Case.ExitCode) << Case.Name << "\n" << Run.Out << Run.Err;
        // An empty expected text always matches, since find of an empty string returns 0; only the
        // non-empty side of each case is really checked.
        EXPECT_NE(Run.Out.find(Case.Out), std::string::npos) << Case.Name << "\n" << Run.Out;
        EXPECT_NE(Run.Err.find(Case.Err), std::string::npos) << Case.Name << "\n" << Run.Err;
        // The [Zuna] debug tag must not appear on standard error unless --verbose is given.
        EXPECT_EQ(Run.Err.find("[Zuna]"), std::string::npos) << Case.Name << "\n" << Run.Err;
    }
    // A time-out leaves the board at its prompt, ready for the next command.
    const TToolRun After = Board({"exec", "print('ready')"});
    EXPECT_EQ(After.Out, "ready\n") << After.Err;
}

TEST_F(VemtoToolTest, UpdateReportsTheFilesItRewrote)
{
    // boot.py matches the library and disk.py carries an older version header, so the first update
    // rewrites disk.py and writes vemto.py but leaves boot.py alone.
    FBoard->WriteFlashFile("boot.py", ReadLibraryFile("boot.py"));
    FBoard->WriteFlashFile("disk.py", "# Version: 0.1\n");
    const QStringList Update{"update", "--lib", VEMTO_SOURCE_DIR "/content/common/py/Toru/v1.9.4"};
    const TToolRun First = Board(Update);
    EXPECT_EQ(First.ExitCode, 0) << First.Err;
    EXPECT_EQ(First.Out, "rewritten: disk.py\nrewritten: vemto.py\n");
    EXPECT_EQ(FBoard->ReadFlashFile("disk.py"), ReadLibraryFile("disk.py"));

    // Nothing differs after the first run, so the second reports that the library is up to date.
    const TToolRun Second = Board(Update);
    EXPECT_EQ(Second.ExitCode, 0) << Second.Err;
    EXPECT_EQ(Second.Out, "the library is up to date\n");

    // The source root is not a library folder, which is a usage error with exit code 2.
    const TToolRun NotALibrary = Board({"update", "--lib", VEMTO_SOURCE_DIR});
    EXPECT_EQ(NotALibrary.ExitCode, 2);
    EXPECT_NE(NotALibrary.Err.find("is not a library folder"), std::string::npos) << NotALibrary.Err;
}

TEST_F(VemtoToolTest, VerboseShowsTheDebugLines)
{
    // Both runs fail to open the port with code 3; only the verbose run must show the debug line
    // naming the open.
    for (const bool Verbose : {false, true}) {
        QStringList Arguments{"--port", "/dev/vemto-no-such-port", "ls"};
        if (Verbose)
            Arguments.prepend("--verbose");
        const TToolRun Run = RunTool(Arguments);
        EXPECT_EQ(Run.ExitCode, 3);
        EXPECT_EQ(Run.Err.find("[Zuna] TSerial.do_Open - /dev/vemto-no-such-port") != std::string::npos, Verbose)
            << Run.Err;
    }
}

TEST_F(VemtoToolTest, BoardThatDisappearsEndsTheToolWithNoPort)
{
    QProcess Process;
    Process.start(Tool, {"--port", QString::fromStdString(FBoard->PortName()), "exec",
                         "import time\nwhile True:\n    print('tick')\n    time.sleep(0.05)"});
    // Waits for the first tick so the board program is surely running before the board is taken
    // away.
    ASSERT_TRUE(WaitUntil([&] { return Process.readAllStandardOutput().contains("tick"); }, ToolTimeOutMs));
    // Stopping the simulator removes the port while the tool is still reading from it.
    FBoard->Stop();
    ASSERT_TRUE(Process.waitForFinished(ToolTimeOutMs));
    EXPECT_EQ(Process.exitCode(), 3);
    EXPECT_TRUE(Process.readAllStandardError().contains("the board's port is gone"));
}

TEST_F(VemtoToolTest, InterruptStopsTheBoardProgramFirst)
{
    QProcess Process;
    Process.start(Tool, {"--port", QString::fromStdString(FBoard->PortName()), "exec",
                         "import time\nwhile True:\n    print('tick')\n    time.sleep(0.05)"});
    ASSERT_TRUE(WaitUntil([&] { return Process.readAllStandardOutput().contains("tick"); }, ToolTimeOutMs));
    ::kill(static_cast<pid_t>(Process.processId()), SIGINT);
    ASSERT_TRUE(Process.waitForFinished(ToolTimeOutMs));
    EXPECT_EQ(Process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(Process.exitCode(), 130);
    // A following command only succeeds if the interrupted program no longer holds the board.
    const TToolRun After = Board({"exec", "print('stopped')"});
    EXPECT_EQ(After.Out, "stopped\n") << After.Err;
}

// The tool's standard input reaches the program's input(), Korean too, in both transfer modes.
TEST_F(VemtoToolTest, StandardInputAnswersTheProgram)
{
    // Two lines answer the two input() calls. The program prints each prompt, the tool shows the
    // answer after it, and 12 + 1 gives the final "민아 13".
    const std::string Input = "민아\n12\n";
    for (const char *Transfer : {"fast", "echo"}) {
        const TToolRun Run = Board({"--transfer", Transfer, "exec",
                                    "name = input('이름? ')\nage = int(input('나이? '))\nprint(name, age + 1)"},
                                   &Input);
        EXPECT_EQ(Run.ExitCode, 0) << Transfer << "\n" << Run.Err;
        EXPECT_EQ(Run.Out, "이름? 민아\n나이? 12\n민아 13\n") << Transfer;
    }
}

// What the program printed last without a line end is not lost when a time-out ends the run.
TEST_F(VemtoToolTest, TheLastUnfinishedLineIsPrintedOnATimeOut)
{
    // A two-second time-out gives code 4; "almost" was printed without a line end and must still
    // be shown, with a newline added.
    const TToolRun Run = Board({"--timeout", "2", "exec", "print('almost', end='')\nwhile True:\n    pass"});
    EXPECT_EQ(Run.ExitCode, 4) << Run.Err;
    EXPECT_EQ(Run.Out, "almost\n") << Run.Err;
}

// A port that opens but where no board answers is no board; a port another program holds is
// said to be held.
TEST_F(VemtoToolTest, SilentAndBusyPortsAreToldApart)
{
    TBoardPty Silent;
    const TToolRun Run = RunTool({"--port", QString::fromStdString(Silent.Name()), "ls"});
    EXPECT_EQ(Run.ExitCode, 3);
    EXPECT_NE(Run.Err.find("no board answers on " + Silent.Name()), std::string::npos) << Run.Err;

    QProcess Holder;
    // The holder is given --timeout 30, so it ends by itself if the interrupt below never reaches
    // it.
    Holder.start(Tool, {"--port", QString::fromStdString(FBoard->PortName()), "--timeout", "30", "exec",
                        "import time\nwhile True:\n    print('tick')\n    time.sleep(0.05)"});
    ASSERT_TRUE(WaitUntil([&] { return Holder.readAllStandardOutput().contains("tick"); }, ToolTimeOutMs));
    const TToolRun Busy = Board({"ls"});
    EXPECT_EQ(Busy.ExitCode, 3);
    EXPECT_NE(Busy.Err.find("is held by another program"), std::string::npos) << Busy.Err;
    ::kill(static_cast<pid_t>(Holder.processId()), SIGINT);
    Holder.waitForFinished(ToolTimeOutMs);
}

namespace {

// A firmware image for the chip numbered AChipId, as FirmwareFile makes it, in AFolder.
QString ImageFile(const QTemporaryDir &AFolder, const QString &AName, std::uint16_t AChipId)
{
    const QString Path = AFolder.filePath(AName);
    QFile File(Path);
    // A 200 KiB image built by FirmwareFile; the chip number is the only thing that differs
    // between the cases.
    const std::string Bytes = FirmwareFile(AChipId, 200 * 1024);
    if (File.open(QIODevice::WriteOnly))
        File.write(Bytes.data(), static_cast<qint64>(Bytes.size()));
    return Path;
}

} // namespace

// The tool installing on the tests' own ESP32 behind a pseudo-terminal.
class VemtoFlashTest : public ::testing::Test
{
protected:
    void StartBoard(const QStringList &AArguments)
    {
        // The previous board is destroyed before the new one is built, so two ROM boards never run
        // at once.
        FBoard.reset();
        FBoard = std::make_unique<TRomBoardPty>(AArguments);
        ASSERT_TRUE(FBoard->Started()) << FBoard->Problem();
    }

    TToolRun Flash(const QString &AImage, QStringList AMore = {})
    {
        // Extra options such as --timeout go between the port and the flash command.
        return RunTool(QStringList{"--port", QString::fromStdString(FBoard->Name())} + AMore
                       + QStringList{"flash", AImage});
    }

    QTemporaryDir FFolder;
    std::unique_ptr<TRomBoardPty> FBoard;
};

// Each install ends with its own exit code and says on standard error why; what is written
// shows its progress in percent with the time left, and success means MicroPython's prompt.
TEST_F(VemtoFlashTest, ExitCodesTellHowTheInstallEnded)
{
    struct TCase {
        const char *Name;
        QStringList Board;
        std::uint16_t ImageChip;
        QStringList More;
        int ExitCode;
        std::vector<std::string> Said;
        std::vector<std::string> NotSaid;
    };
    // Each case gives the board's options, the image's chip number, extra tool options, the
    // expected exit code, and texts that standard error must and must not contain.
    const std::vector<TCase> Cases = {
        {"board waiting for download",
         {"--download", "--en-after-ms", "300"},
         0,
         {},
         0,
         {"the board has an ESP32", "% written, about ", "100% written", "verifying", "press and let go of EN",
          "MicroPython answers on"},
         {}},
        {"board without firmware, BOOT held after a while",
         {"--boot-after-ms", "1500", "--en-after-ms", "300"},
         0,
         {},
         0,
         {"hold BOOT down", "100% written", "MicroPython answers on"},
         {}},
        {"image for another chip",
         {"--download"},
         9,
         {},
         5,
         {"the image is made for an ESP32-S3, but the board has an ESP32"},
         {"writing", "% written"}},
        {"nobody holds BOOT",
         {},
         0,
         {"--timeout", "3"},
         6,
         {"hold BOOT down", "does not answer in its ROM loader"},
         {"writing"}},
        {"no prompt after the install",
         {"--download"},
         0,
         {"--timeout", "3"},
         4,
         {"100% written", "its prompt did not answer"},
         {}},
    };
    for (const TCase &Case : Cases) {
        // Tags any failure with the case's name, since every case runs in the same test.
        SCOPED_TRACE(Case.Name);
        StartBoard(Case.Board);
        const TToolRun Run = Flash(ImageFile(FFolder, "image.bin", Case.ImageChip), Case.More);
        EXPECT_EQ(Run.ExitCode, Case.ExitCode) << Run.Err;
        for (const std::string &Text : Case.Said)
            EXPECT_NE(Run.Err.find(Text), std::string::npos) << Text << "\n" << Run.Err;
        for (const std::string &Text : Case.NotSaid)
            EXPECT_EQ(Run.Err.find(Text), std::string::npos) << Text << "\n" << Run.Err;
    }
}

// A write cut part way (the chip restarts in the middle) is told as needing the install again,
// and the board, which then starts no firmware, takes a second install that succeeds.
TEST_F(VemtoFlashTest, CutTransferIsReportedAndASecondInstallSucceeds)
{
    // The board cuts the transfer at data block 20; --boot-after-ms 500 presents it held in its
    // loader, so a second install can reach it.
    StartBoard({"--download", "--cut-at-data", "20", "--boot-after-ms", "500", "--en-after-ms", "300"});
    const QString Image = ImageFile(FFolder, "image.bin", 0);
    const TToolRun First = Flash(Image);
    EXPECT_EQ(First.ExitCode, 7) << First.Err;
    EXPECT_NE(First.Err.find("the board needs the install again"), std::string::npos) << First.Err;
    const TToolRun Second = Flash(Image);
    EXPECT_EQ(Second.ExitCode, 0) << Second.Err;
    EXPECT_NE(Second.Err.find("MicroPython answers on"), std::string::npos) << Second.Err;
}

// A file that is no image is refused before the port is opened, and a port that is not there
// is told as such.
TEST_F(VemtoFlashTest, BadFileAndMissingPortAreRefused)
{
    const QString NotImage = FFolder.filePath("notes.bin");
    QFile File(NotImage);
    ASSERT_TRUE(File.open(QIODevice::WriteOnly));
    File.write("not a firmware image at all");
    File.close();
    const TToolRun Bad = RunTool({"--port", "/dev/no-such-port", "flash", NotImage});
    EXPECT_EQ(Bad.ExitCode, 5) << Bad.Err;
    // The file is checked before the port is opened, so a nonexistent port still gives code 5 for
    // a bad image and not 3.
    EXPECT_NE(Bad.Err.find("does not start with 0xE9"), std::string::npos) << Bad.Err;
    const TToolRun Missing = RunTool({"--port", "/dev/no-such-port", "flash", ImageFile(FFolder, "image.bin", 0)});
    EXPECT_EQ(Missing.ExitCode, 3) << Missing.Err;
    EXPECT_NE(Missing.Err.find("cannot open /dev/no-such-port"), std::string::npos) << Missing.Err;
    // A missing image file is a usage error, code 2, and never reaches the port.
    const TToolRun NoFile = RunTool({"--port", "/dev/no-such-port", "flash", FFolder.filePath("none.bin")});
    EXPECT_EQ(NoFile.ExitCode, 2) << NoFile.Err;
}
