#include "BoardLinkFixture.h"

#include <QDate>
#include <QObject>
#include <QTemporaryDir>

#include <fstream>
#include <random>
#include <sstream>
#include <tuple>
#include <vector>

#include "board/BoardCode.h"
#include "board/BoardFile.h"
#include "board/SerialUnit.h"
#include "board/TracebackReader.h"
#include "board/UpdateControl.h"
#include "common/HubRecorder.h"
#include "common/LinkOutput.h"
#include "common/RandomBytes.h"
#include "common/Wait.h"
#include "core/Core.h"
#include "core/JsonData.h"
#include "core/MultiLanguage.h"
#include "support/NamedShareMemory.h"

namespace {

// The fixture in the modes that go through the board's raw REPL.
class FastTransferFixture : public TransferModeFixture
{};

std::string ReadFile(const std::string &AName)
{
    std::ifstream File(AName, std::ios::binary);
    std::ostringstream Text;
    Text << File.rdbuf();
    return Text.str();
}

const std::string LibraryPath = VEMTO_SOURCE_DIR "/content/common/py/Toru/v1.9.4/";

// Records the board events of one kind that reach the hub.
class TTempObserver : public QObject
{
    Q_OBJECT

public:
    TTempObserver() { TCore::Obj().View().Add(this); }
    ~TTempObserver() override { TCore::Obj().View().Remove(this); }

    Q_INVOKABLE void rp_SystemTemp(TJsonData &AJsonData) { FValues.push_back(AJsonData.Values("Value")); }

    std::vector<std::string> FValues;
};

// Lines of random letters: text that deflating shrinks only a little, so that saving it at the
// real line rate takes seconds.
std::string RandomText(std::size_t ASize)
{
    std::mt19937 Generator(13);
    std::string Text;
    while (Text.size() < ASize)
        Text += (Text.size() % 80 == 79) ? '\n' : static_cast<char>('a' + Generator() % 26);
    return Text;
}

// A program of ASize bytes or a little more, which deflating shrinks well.
std::string Steps(std::size_t ASize)
{
    std::string Text;
    for (int Step = 0; Text.size() < ASize; ++Step)
        Text += "print('step', " + std::to_string(Step) + ")\n";
    return Text;
}

std::string ManyLines()
{
    std::string Lines;
    for (int Index = 0; Index < 1000; ++Index)
        Lines += "줄 " + std::to_string(Index) + "\n";
    return Lines;
}

struct TProgramCase {
    const char *Name;
    std::string Source;
    std::string Output;
};

void PrintTo(const TProgramCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class BoardProgramTest : public BoardLinkFixture,
                         public ::testing::WithParamInterface<std::tuple<TTransferMode, TProgramCase>>
{
protected:
    void SetUp() override
    {
        BoardLinkFixture::SetUp();
        SetFastTransfer(std::get<0>(GetParam()).Fast);
        FFirmware = std::get<0>(GetParam()).Firmware;
    }
};

} // namespace

TEST_P(BoardProgramTest, PrintsWhatTheProgramPrints)
{
    StartBoard();
    FSession->RunCode(std::get<1>(GetParam()).Source);
    EXPECT_EQ(Finish(), std::get<1>(GetParam()).Output);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, BoardProgramTest,
    ::testing::Combine(
        ::testing::ValuesIn(TransferModes),
        ::testing::Values(
            TProgramCase{
                "Indentation",
                "for i in range(2):\n    if i:\n        print('odd', i)\n    else:\n        print('even', i)\n",
                "even 0\nodd 1\n"},
            TProgramCase{"Quotes", "print('it\\'s', \"say \\\"hi\\\"\", 'a\"b')\n", "it's say \"hi\" a\"b\n"},
            TProgramCase{"Backslashes", "print('a\\\\b', len('\\n'), r'\\d')\n", "a\\b 1 \\d\n"},
            TProgramCase{"HashInStrings", "print('#1', \"#2\")  # a note\n", "#1 #2\n"},
            TProgramCase{"Percent", "print('{mod}d{mod}{mod}' {mod} 50)\n", "50%\n"},
            TProgramCase{"Now",
                         "t = @@NOW\nprint(len(t), t[0] == " + std::to_string(QDate::currentDate().year()) + ")\n",
                         "8 True\n"},
            TProgramCase{"Korean", "name = '보드'\nprint('안녕, ' + name, len(name))\n", "안녕, 보드 2\n"},
            TProgramCase{"WindowsLineEnds", "a = 1\r\nprint(a + 1)\r\n", "2\n"},
            TProgramCase{"MultiLineStrings",
                         "s = \"\"\"a # b\n    c\"\"\"  # note\nt = 'x\\\n    # y'\nprint(repr(s))\nprint(repr(t))\n",
                         "'a # b\\n    c'\n'x    # y'\n"},
            TProgramCase{"PromptLikeOutput", "print('>>> x')\nprint('... y')\n", ">>> x\n... y\n"},
            TProgramCase{"Tabs", "if True:\n\tprint('a\tb')\n", "a\tb\n"},
            TProgramCase{"LongLine", "print('" + std::string(3000, 'x') + "')\n", std::string(3000, 'x') + "\n"},
            TProgramCase{"ManyLines", "for i in range(1000):\n    print('줄', i)\n", ManyLines()},
            TProgramCase{"PrintsNothing", "x = 1\n", ""})),
    [](const auto &AInfo) {
        return std::string(std::get<0>(AInfo.param).Name) + std::string(std::get<1>(AInfo.param).Name);
    });

// The traceback names the line of the source as the student wrote it.
TEST_P(TransferModeFixture, TracebackMarksTheCommandFailedAndIsPrinted)
{
    StartBoard();
    FSession->RunCode("print('before')\n\n# why\nraise ValueError('bad')\n");
    const std::string Output = Finish(TBoardSession::srBoardError);
    EXPECT_EQ(Output.substr(0, 7), "before\n");
    EXPECT_NE(Output.find(", line 4"), std::string::npos) << Output;
    EXPECT_NE(Output.find(std::string(TTracebackReader::Header) + "\n"), std::string::npos) << Output;
    EXPECT_NE(Output.find("ValueError: bad\n"), std::string::npos) << Output;
}

TEST_P(TransferModeFixture, StopsAnEndlessLoopAndRunsTheNextProgram)
{
    StartBoard();
    FSession->RunCode("n = 0\nprint('looping')\nwhile True:\n    n = n + 1\n");
    // Stopped once it runs, however slowly the board got there.
    ASSERT_TRUE(WaitUntil(
        [&] {
            FSession->Poll();
            return FOutput.find("looping") != std::string::npos;
        },
        CommandTimeOutMs))
        << FOutput;
    FOutput.clear();
    FSession->Stop();
    Finish(TBoardSession::srStopped);
    FSession->RunCode("print('n' if n > 0 else 'none')\n");
    EXPECT_EQ(Finish(), "n\n");
}

// A program that turned Ctrl-C off runs on through Ctrl-C, as on a real board. Stop goes on
// by itself, each step told; the simulated board's port is a pseudo-terminal, which cannot
// pull the reset line, so the student is asked to press EN, and Ctrl-C while the board starts
// brings the prompt back. The link then runs programs again.
TEST_P(TransferModeFixture, StopBringsBackABoardThatIgnoresCtrlC)
{
    StartBoard();
    THubRecorder Hub;
    FSession->RunCode("import micropython\nmicropython.kbd_intr(-1)\nprint('deaf')\nwhile True:\n    pass\n");
    ASSERT_TRUE(WaitUntil(
        [&] {
            FSession->Poll();
            return FOutput.find("deaf") != std::string::npos;
        },
        CommandTimeOutMs))
        << FOutput;
    FSession->Stop();
    ASSERT_TRUE(WaitUntil(
        [&] {
            return !Hub.Values("StopStep", "Step").empty() && Hub.Values("StopStep", "Step").back() == "PressReset";
        },
        CommandTimeOutMs));
    FBoard->PressReset();
    Finish(TBoardSession::srStopped);
    EXPECT_EQ(Hub.Values("StopStep", "Step"),
              (std::vector<std::string>{"Again", "SoftReset", "PressReset", "Stopped"}));
    EXPECT_EQ(Hub.Values("StopStep", "Msg").back(), "The board is back at its prompt.");
    FSession->RunCode("print(6 * 7)\n");
    EXPECT_EQ(Finish(), "42\n");
}

// The fixture's board, with its prompt seen by the link as a connect that waits for it sees it.
class PromptFixture : public BoardLinkFixture
{
protected:
    void StartAtPrompt()
    {
        StartBoard();
        TSerial::Obj().Write("\r");
        ASSERT_TRUE(WaitUntil([] { return TSerial::Obj().Unit()->AtPrompt(); }, CommandTimeOutMs));
    }

    // Gathers what the terminal shows into AShown until it holds AText.
    bool ShownUntil(std::string &AShown, const std::string &AText)
    {
        return WaitUntil(
            [&] {
                AShown += TakeLinkOutput();
                return AShown.find(AText) != std::string::npos;
            },
            CommandTimeOutMs);
    }
};

// A line the student types at the prompt is the terminal's: its error is shown there and no
// window hears of it. The error of a program run next is the windows' again.
TEST_F(PromptFixture, TheErrorOfATypedLineStaysInTheTerminal)
{
    StartAtPrompt();
    THubRecorder Hub;
    TSerial::Obj().TypeLn("led(2, 0)");
    std::string Shown;
    ASSERT_TRUE(ShownUntil(Shown, "NameError: name 'led' isn't defined\r\n>>> ")) << Shown;
    ProcessEventsFor(200);
    EXPECT_TRUE(Hub.Values("BoardError", "Error").empty());
    FSession->RunCode("print(1 / 0)\n");
    Finish(TBoardSession::srBoardError);
    ASSERT_TRUE(WaitUntil([&] { return !Hub.Values("BoardError", "Error").empty(); }));
    EXPECT_EQ(Hub.Values("BoardError", "Error"), std::vector<std::string>{"ZeroDivisionError"});
}

// Korean that a page sends while no program runs is typed at the prompt as the terminal types
// it, escaped, since the board's line editor drops every byte beyond ASCII.
TEST_F(PromptFixture, KoreanFromAPageAtThePromptReachesTheBoard)
{
    StartAtPrompt();
    TSerial::Obj().Answer("print(\"안녕\" * 2)");
    std::string Shown;
    EXPECT_TRUE(ShownUntil(Shown, "안녕안녕")) << Shown;
}

TEST_F(BoardLinkFixture, SavedFileIsViewedBackIntoTheEditorTexts)
{
    StartBoard();
    const std::string Saved = "if True:\n    print('#ok', \"\\\\\") # note\nprint('인사')\n";
    FSession->SaveToFile("hello.py", Saved);
    EXPECT_EQ(Finish(), "");
    EXPECT_EQ(FBoard->ReadFlashFile("hello.py"), Saved);

    FSession->Command("/view hello");
    EXPECT_EQ(Finish(), Saved);
    WaitUntil([] { return TNamedShareMemory::Read("editor.filename") == "hello.py"; });
    EXPECT_EQ(TNamedShareMemory::Read("editor.filename"), "hello.py");
    // The editor gets the file's bytes exactly, its own line ends included.
    EXPECT_EQ(TNamedShareMemory::Read("editor.text"), Saved);
}

// A file is data: comments, blanks, placeholders, line ends and bytes that are not text arrive
// as they stand, under the file's own name only once complete.
TEST_P(TransferModeFixture, SavedFilesKeepEveryByte)
{
    StartBoard({{"old.py", "old\n"}});
    const std::pair<std::string, std::string> Files[] = {
        {"old.py", "# Version: 1.2\nx = 7 {mod} 3  # @@NOW\n"},
        {"strings.py", "s = '''a\n    b # c\n'''\nt = \"it's\" + 'q\\'\\\\'\r\nu = 'a\\\n    b'\n"},
        {"tabs.py", "if 1:\n\tx = '\t'\n        y = 1\n"},
        {"korean.py", "print('안녕 보드')\n"},
        {"long.py", std::string(3000, 'x') + "\n" + std::string(3000, '#')},
        {"binary.bin", std::string("\x00\x03\x04\xff\r\n\b'\\\xeb", 10)},
        {"empty.py", ""},
        {"random.bin", RandomBytes(TBoardFile::PieceSize + 17)},
        {"steps.py", Steps(2 * TBoardFile::PieceSize)},
    };
    for (const auto &[Name, Text] : Files) {
        FSession->SaveToFile(Name, Text);
        EXPECT_EQ(Finish(), "") << Name;
        EXPECT_EQ(FBoard->ReadFlashFile(Name), Text) << Name;
        EXPECT_FALSE(FBoard->FlashFileExists(TBoardCode::TemporaryName(Name))) << Name;
    }
}

// The count and what became of a deleted file are told in the interface language.
TEST_F(BoardLinkFixture, ListRunAndDeleteWorkOnTheFlash)
{
    StartBoard(
        {{"blink.py", "print('blink ran')\n"}, {"data.txt", "x\n"}, {"disk.py", ReadFile(LibraryPath + "disk.py")}});
    struct {
        const char *Language;
        std::string Command;
        std::string Output;
    } const Steps[] = {
        {"English", "/list", "blink.py\ndata.txt\ndisk.py\n3 file(s)\n"},
        {"English", "/run blink", "blink ran\n"},
        {"English", "/del data.txt", "Deleted data.txt from the board.\n"},
        {"English", "/del data.txt", "There is no file data.txt on the board.\n"},
        {"English", "/list", "blink.py\ndisk.py\n2 file(s)\n"},
        {"Korean", "/list", "blink.py\ndisk.py\n파일 2개\n"},
        {"Korean", "/del 보드.py", "보드에 보드.py 파일이 없습니다.\n"},
        {"Korean", "/del blink.py", "보드에서 blink.py 파일을 지웠습니다.\n"},
        {"Korean", "/list", "disk.py\n파일 1개\n"},
    };
    for (const auto &Step : Steps) {
        SetCountry("Korea", Step.Language);
        LoadLanguageStrings();
        FSession->Command(Step.Command);
        EXPECT_EQ(Finish(), Step.Output) << Step.Language << " " << Step.Command;
    }
    SetCountry("Korea", "English");
    LoadLanguageStrings();
    EXPECT_FALSE(FBoard->FlashFileExists("data.txt"));
    EXPECT_FALSE(FBoard->FlashFileExists("blink.py"));
    EXPECT_TRUE(FBoard->FlashFileExists("disk.py"));
}

// Names with quotes, backslashes and Korean reach the board as the names they are, never as code.
TEST_F(BoardLinkFixture, FileNamesAreWrittenIntoBoardCodeAsLiterals)
{
    StartBoard({{"disk.py", ReadFile(LibraryPath + "disk.py")}});
    for (const std::string Name : {"it's.py", "보드.py", "a'b' (100%).py"}) {
        FSession->SaveToFile(Name, "print('ran', " + TBoardCode::PythonString(Name) + ")\n");
        EXPECT_EQ(Finish(), "") << Name;
        ASSERT_TRUE(FBoard->FlashFileExists(Name)) << Name;
        FSession->Command("/view " + Name);
        EXPECT_EQ(Finish(), "print('ran', " + TBoardCode::PythonString(Name) + ")\n") << Name;
        FSession->Command("/run " + Name);
        EXPECT_EQ(Finish(), "ran " + Name + "\n") << Name;
        FSession->Command("/del " + Name);
        EXPECT_EQ(Finish(), FillPlaces(GetLanguageString("BoardFileDeleted"), {Name}) + "\n") << Name;
        EXPECT_FALSE(FBoard->FlashFileExists(Name)) << Name;
    }
    const std::string Injection = "x', 'w'); print('INJECTED'); f = open('y.py";
    FSession->SaveToFile(Injection, "data\n");
    EXPECT_EQ(Finish(), "");
    EXPECT_TRUE(FBoard->FlashFileExists(Injection));
    EXPECT_FALSE(FBoard->FlashFileExists("y.py"));
}

// The port goes away under a running command: the command ends at once, and so does the link;
// a file being saved keeps its old contents.
TEST_P(TransferModeFixture, BoardThatDisappearsEndsTheCommandAndTheLink)
{
    for (const bool Saving : {false, true}) {
        QTemporaryDir Folder;
        ASSERT_TRUE(Folder.isValid());
        // At the real line rate the save takes seconds, in pieces that each reach the flash.
        FPaceBaud = 115200;
        StartBoard({{"long.py", "old\n"}}, Folder.path().toStdString());
        const std::string Text = RandomText(40000);
        if (Saving)
            FSession->SaveToFile("long.py", Text);
        else
            FSession->RunCode("import time\nwhile True:\n    print('tick')\n    time.sleep(0.05)\n");
        ASSERT_TRUE(WaitUntil(
            [&] {
                FSession->Poll();
                return Saving ? FBoard->FlashFileExists("long.py.tmp") : FOutput.find("tick") != std::string::npos;
            },
            CommandTimeOutMs));
        FBoard->Stop();
        EXPECT_EQ(FSession->Wait(CommandTimeOutMs), TBoardSession::srPortClosed) << Saving;
        EXPECT_FALSE(TSerial::Obj().Connected()) << Saving;
        EXPECT_EQ(FBoard->ReadFlashFile("long.py"), "old\n") << Saving;
        FOutput.clear();
    }
}

// A stop in the middle of a save leaves the old file as it was; the next save goes through.
TEST_P(TransferModeFixture, StopInTheMiddleOfASaveKeepsTheOldFile)
{
    FPaceBaud = 115200;
    StartBoard({{"long.py", "old\n"}});
    FSession->SaveToFile("long.py", RandomText(40000));
    ASSERT_TRUE(WaitUntil(
        [&] {
            FSession->Poll();
            return FBoard->FlashFileExists("long.py.tmp");
        },
        CommandTimeOutMs));
    FSession->Stop();
    Finish(TBoardSession::srStopped);
    EXPECT_EQ(FBoard->ReadFlashFile("long.py"), "old\n");
    FSession->SaveToFile("long.py", "new\n");
    EXPECT_EQ(Finish(), "");
    EXPECT_EQ(FBoard->ReadFlashFile("long.py"), "new\n");
}

// A board whose firmware inflates with nothing takes every piece as it is.
TEST_P(FastTransferFixture, BoardWithoutAnInflaterGetsTheFilesAsTheyAre)
{
    StartBoard({{"boot.py", "import builtins\n"
                            "_vm_import = builtins.__import__\n"
                            "def _no_inflater(name, *rest):\n"
                            "    if name in ('deflate', 'uzlib', 'zlib'):\n"
                            "        raise ImportError(name)\n"
                            "    return _vm_import(name, *rest)\n"
                            "builtins.__import__ = _no_inflater\n"}});
    FSession->RunCode("try:\n    import uzlib\nexcept ImportError:\n    print('no inflater')\n");
    ASSERT_EQ(Finish(), "no inflater\n");
    for (const std::string &Text : {ManyLines(), RandomBytes(TBoardFile::PieceSize + 1)}) {
        FSession->SaveToFile("data.bin", Text);
        EXPECT_EQ(Finish(), "");
        EXPECT_EQ(FBoard->ReadFlashFile("data.bin"), Text);
    }
}

// A board whose inflater fails (here it raises OSError 22, as a broken deflate module does) gets
// the save again uncompressed, exact; the terminal hears of it once, not of the inflater's error,
// and the connection's later saves go uncompressed from the start.
TEST_P(FastTransferFixture, ABoardWhoseInflaterFailsGetsTheFilesUncompressed)
{
    StartBoard({{"boot.py", "import builtins, sys\n"
                            "_vm_import = builtins.__import__\n"
                            "def _no_deflate(name, *rest):\n"
                            "    if name in ('deflate', 'zlib'):\n"
                            "        raise ImportError(name)\n"
                            "    return _vm_import(name, *rest)\n"
                            "builtins.__import__ = _no_deflate\n"
                            "class _BrokenInflater:\n"
                            "    @staticmethod\n"
                            "    def decompress(data, wbits=0, bufsize=0):\n"
                            "        raise OSError(22)\n"
                            "sys.modules['uzlib'] = _BrokenInflater\n"}});
    const std::string Notice = GetLanguageString("InflaterFailed");
    const std::string Lines = ManyLines();
    FSession->SaveToFile("lines.py", Lines);
    const std::string First = Finish();
    EXPECT_EQ(First, Notice + "\n");
    EXPECT_EQ(FBoard->ReadFlashFile("lines.py"), Lines);
    FSession->SaveToFile("again.py", Lines + "# again\n");
    EXPECT_EQ(Finish(), "");
    EXPECT_EQ(FBoard->ReadFlashFile("again.py"), Lines + "# again\n");
}

// What the board reads back arrives exactly, deflated by firmware that can.
TEST_P(TransferModeFixture, ReadFilesArriveExactly)
{
    const std::pair<std::string, std::string> Files[] = {
        {"lines.py", ManyLines()}, {"random.bin", RandomBytes(5000)}, {"empty.py", ""}};
    StartBoard({Files[0], Files[1], Files[2]});
    for (const auto &[Name, Text] : Files) {
        FSession->ReadFile(Name);
        EXPECT_EQ(TBoardFile::Decode(Finish()), Text) << Name;
    }
}

TEST_F(BoardLinkFixture, ResetBannerSetsTheBoardTypeAndVersion)
{
    StartBoard();
    SetBoardType("Kiva");
    SetBoardVersion("");
    FSession->Reset();
    Finish();
    EXPECT_EQ(GetBoardType(), "Toru");
    EXPECT_EQ(GetBoardVersion(), "v1.9.4");
    FSession->RunCode("print('alive')\n");
    EXPECT_EQ(Finish(), "alive\n");
}

TEST_F(BoardLinkFixture, BoardEventReachesAHubObserver)
{
    StartBoard();
    TTempObserver Observer;
    FSession->RunCode("print('### System.Line.Temp: 23.5')\nprint('shown')\n");
    EXPECT_EQ(Finish(), "shown\n");
    ASSERT_TRUE(WaitUntil([&] { return !Observer.FValues.empty(); }));
    EXPECT_EQ(Observer.FValues, std::vector<std::string>{"23.5"});
}

TEST_F(BoardLinkFixture, LibraryUpdateRewritesOnlyOutdatedFiles)
{
    const std::string CurrentBoot = "# Version: 1.0\n# the board's own copy\n";
    StartBoard({{"boot.py", CurrentBoot}, {"disk.py", "# Version: 0.9\nold = True\n"}});
    SetBoardType("Toru");
    SetBoardVersion("v1.9.4");
    ASSERT_EQ(GetBoardVersion(), "v1.9.4");

    FSession->Update();
    Finish();
    EXPECT_EQ(FBoard->ReadFlashFile("boot.py"), CurrentBoot);
    EXPECT_EQ(FBoard->ReadFlashFile("disk.py"), ReadFile(LibraryPath + "disk.py"));
    EXPECT_EQ(FBoard->ReadFlashFile("vemto.py"), ReadFile(LibraryPath + "vemto.py"));

    FSession->RunCode("print('after update')\n");
    EXPECT_EQ(Finish(), "after update\n");
}

TEST_F(BoardLinkFixture, WriteFailureReportsPortClosedWithoutHanging)
{
    StartBoard();
    FBoard->Stop();
    FSession->RunCode("print(1)\n");
    EXPECT_EQ(FSession->Wait(CommandTimeOutMs), TBoardSession::srPortClosed);
    ASSERT_NE(TSerial::Obj().Unit(), nullptr);
    EXPECT_TRUE(TSerial::Obj().Unit()->SendBuffer().empty());
}

INSTANTIATE_TEST_SUITE_P(Modes, TransferModeFixture, ::testing::ValuesIn(TransferModes),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });
INSTANTIATE_TEST_SUITE_P(Modes, FastTransferFixture,
                         ::testing::ValuesIn(std::begin(TransferModes) + 1, std::end(TransferModes)),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

#include "BoardLinkTest.moc"
