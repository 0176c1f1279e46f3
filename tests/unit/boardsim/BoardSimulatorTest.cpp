/*
 * Exercises the simulated board's normal prompt through a pty. The tests cover the boot output and
 * banner, echoed lines with CRLF answers, the line editor's filtering, the continuation prompt and
 * Ctrl-C. They also cover input(), raw stdin bytes, flash files seen from both sides, reset,
 * format, pins, reconnecting and paced output. Each test starts a fresh board through
 * BoardFixture::StartBoard and talks to it with Command, which reads up to the next primary
 * prompt. BoardTest adds RunFramed to send programs framed the way the host sends them.
 */
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "BoardFixture.h"

namespace {

// The banner of the default firmware, used when StartBoard gets none. It ends the start text and
// follows each reset.
const std::string Banner = "MicroPython v1.9.4-8-ga9a3caad0 on 2018-05-11; ESP32 module with ESP32\r\n"
                           "Type \"help()\" for more information.\r\n>>> ";

// Programs sent framed the way the host sends them.
class BoardTest : public BoardFixture
{
protected:
    // Sends a program framed the way the host sends programs and reads until it has finished.
    std::string RunFramed(const std::vector<std::string> &ALines)
    {
        // Each Command waits for the prompt, so the lines go over one at a time. The lines must
        // already be escaped for a single-quoted Python string, as the \\t and \\' in
        // RunsAProgramFramedLikeTheHost are.
        Command("_codes_ = ''");
        for (const auto &Line : ALines)
            Command("_codes_ = _codes_ + '" + Line + "\\n'");
        return Command("exec(_codes_)");
    }
};

TEST_F(BoardTest, PrintsBootOutputThenTheBannerAndThePrompt)
{
    // The name set in boot.py is read at the prompt later, which shows the two share names.
    StartBoard({{"boot.py", "print('boot ran')\nfrom_boot = 7\n"}, {"main.py", "print('main ran')\n"}});
    const std::string Text = FBoard->StartText();
    const auto Boot = Text.find("boot ran\r\n");
    const auto Main = Text.find("main ran\r\n");
    ASSERT_NE(Boot, std::string::npos) << Text;
    ASSERT_NE(Main, std::string::npos) << Text;
    EXPECT_LT(Boot, Main);
    // Main + 10 skips "main ran\r\n", eight characters plus CRLF, so nothing may come between
    // main's output and the banner.
    EXPECT_EQ(Text.substr(Main + 10), Banner);
    // boot.py and main.py share the prompt's namespace.
    EXPECT_EQ(Command("print(from_boot)"), "print(from_boot)\r\n7\r\n>>> ");
}

struct TEchoCase {
    std::string Line;
    std::string Expected;
};

void PrintTo(const TEchoCase &ACase, std::ostream *AStream)
{
    *AStream << ACase.Line;
}

class BoardEchoTest : public BoardTest, public ::testing::WithParamInterface<TEchoCase>
{};

TEST_P(BoardEchoTest, EchoesTheLineAndAnswersWithCrLfLines)
{
    StartBoard();
    // Each expected answer is the echo, a CRLF, the output, then the prompt.
    EXPECT_EQ(Command(GetParam().Line), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Lines, BoardEchoTest,
                         ::testing::Values(TEchoCase{"1+1", "1+1\r\n2\r\n>>> "},
                                           TEchoCase{"print('a\\nb')", "print('a\\nb')\r\na\r\nb\r\n>>> "},
                                           // The line editor keeps printable ASCII only: the rest is dropped unechoed.
                                           TEchoCase{"print('héllo')", "print('hllo')\r\nhllo\r\n>>> "},
                                           TEchoCase{"print(len('보드'), '보드')", "print(len(''), '')\r\n0 \r\n>>> "},
                                           TEchoCase{"print(\"\\uc548\\ub155\")",
                                                     "print(\"\\uc548\\ub155\")\r\n안녕\r\n>>> "},
                                           TEchoCase{"", "\r\n>>> "},
                                           TEchoCase{"1/0", "1/0\r\nTraceback (most recent call last):\r\n"
                                                            "  File \"<stdin>\", line 1, in <module>\r\n"
                                                            "ZeroDivisionError: divide by zero\r\n>>> "}));

TEST_F(BoardTest, CompoundStatementUsesContinuationPromptAndAutoIndent)
{
    StartBoard();
    ASSERT_TRUE(FHost.WriteLine("for i in range(2):"));
    // After a line ending in ':' the board shows the "... " prompt and four spaces of auto-indent.
    ASSERT_TRUE(FHost.ReadUntil("for i in range(2):\r\n...     "));
    ASSERT_TRUE(FHost.WriteLine("print(i * 10)"));
    // The second line keeps the same indent, so the block stays open.
    ASSERT_TRUE(FHost.ReadUntil("print(i * 10)\r\n...     "));
    // Backspaces over the auto-indent end the block, as typed by a person.
    EXPECT_EQ(Command("\b\b\b\b"), "\b\b\b\b\x1b[K\r\n0\r\n10\r\n>>> ");
}

TEST_F(BoardTest, RunsAProgramFramedLikeTheHost)
{
    StartBoard();
    const std::string Output =
        RunFramed({"def twice(x):", "\\treturn x * 2", "for n in range(3):", "\\tprint(\\'n=\\', twice(n))"});
    EXPECT_EQ(Output, "exec(_codes_)\r\nn= 0\r\nn= 2\r\nn= 4\r\n>>> ");
    // The function defined through exec stays in the prompt's names.
    EXPECT_EQ(Command("print(twice(21))"), "print(twice(21))\r\n42\r\n>>> ");
}

struct TInterruptCase {
    std::string Name;
    std::string Program;
};

void PrintTo(const TInterruptCase &ACase, std::ostream *AStream)
{
    *AStream << ACase.Program;
}

class BoardInterruptTest : public BoardTest, public ::testing::WithParamInterface<TInterruptCase>
{};

// Each program either loops in the VM, sleeps, prints without end or blocks in input(). Every one
// must stop with KeyboardInterrupt and keep the names set before it.
TEST_P(BoardInterruptTest, CtrlCRaisesKeyboardInterruptAndKeepsState)
{
    StartBoard();
    Command("kept = 'still here'");
    Command("import time");
    ASSERT_TRUE(FHost.WriteLine(GetParam().Program));
    ASSERT_TRUE(FHost.ReadUntil(GetParam().Program + "\r\n"));
    // The line is echoed before it runs; give the loop a moment to be well inside the VM.
    ASSERT_FALSE(FHost.ReadUntil(">>> ", 300));
    ASSERT_TRUE(FHost.Write("\x03"));
    ASSERT_TRUE(FHost.ReadUntil("KeyboardInterrupt: \r\n>>> ")) << Tail(FHost.Received());
    EXPECT_NE(FHost.Taken().find("Traceback (most recent call last):\r\n"), std::string::npos) << FHost.Taken();
    EXPECT_EQ(Command("print(kept)"), "print(kept)\r\nstill here\r\n>>> ");
}

INSTANTIATE_TEST_SUITE_P(Programs, BoardInterruptTest,
                         ::testing::Values(TInterruptCase{"TightLoop", "exec('while True: pass')"},
                                           TInterruptCase{"Arithmetic", "exec('n = 0\\nwhile True: n = n + 1')"},
                                           TInterruptCase{"SleepLoop", "exec('while True: time.sleep(0.05)')"},
                                           TInterruptCase{"LongSleep", "time.sleep(60)"},
                                           TInterruptCase{"PrintLoop", "exec('while True: print(1, end=\\'\\')')"},
                                           TInterruptCase{"Input", "input('name? ')"}),
                         [](const auto &AInfo) { return AInfo.param.Name; });

TEST_F(BoardTest, CtrlCAtThePromptCancelsTheLine)
{
    StartBoard();
    ASSERT_TRUE(FHost.Write("print('never')"));
    ASSERT_TRUE(FHost.ReadUntil("print('never')"));
    ASSERT_TRUE(FHost.Write("\x03"));
    // Ctrl-C on a half-typed line throws it away, so nothing runs and a new prompt follows.
    ASSERT_TRUE(FHost.ReadUntil("\r\n>>> "));
    EXPECT_EQ(Command("print('after')"), "print('after')\r\nafter\r\n>>> ");
}

TEST_F(BoardTest, InputReadsALineTypedByTheHost)
{
    StartBoard();
    ASSERT_TRUE(FHost.WriteLine("answer = input('name? ')"));
    ASSERT_TRUE(FHost.ReadUntil("\r\nname? "));
    // The answer is echoed like a command line and the assignment's prompt follows.
    EXPECT_EQ(Command("Toru"), "Toru\r\n>>> ");
    EXPECT_EQ(Command("print(answer * 2)"), "print(answer * 2)\r\nToruToru\r\n>>> ");
}

// input() reads through the same line editor: only printable ASCII reaches the program.
TEST_F(BoardTest, InputKeepsPrintableAsciiOnly)
{
    StartBoard();
    ASSERT_TRUE(FHost.WriteLine("answer = input('? ')"));
    ASSERT_TRUE(FHost.ReadUntil("\r\n? "));
    // The Hangul and the tab are dropped, while the space is kept.
    EXPECT_EQ(Command("네 yes\tno"), " yesno\r\n>>> ");
    EXPECT_EQ(Command("print(repr(answer))"), "print(repr(answer))\r\n' yesno'\r\n>>> ");
}

// sys.stdin.buffer reads the wire's bytes as they come, unechoed, as on the ESP32.
TEST_F(BoardTest, StdinBufferReadsEveryByteUnechoed)
{
    StartBoard();
    ASSERT_TRUE(FHost.WriteLine("import sys; data = sys.stdin.buffer.read(4)"));
    ASSERT_TRUE(FHost.ReadUntil("read(4)\r\n"));
    // Clears the echo so the next Taken sees only what follows the raw bytes.
    FHost.Taken();
    // The Hangul character is three bytes in UTF-8, plus the \x01 makes the four bytes read(4)
    // waits for. None of them is echoed, and only the prompt follows.
    ASSERT_TRUE(FHost.Write("네\x01"));
    ASSERT_TRUE(FHost.ReadUntil(">>> "));
    EXPECT_EQ(FHost.Taken(), ">>> ");
    EXPECT_EQ(Command("print(data, str(data[:3], 'utf-8'))"),
              "print(data, str(data[:3], 'utf-8'))\r\nb'\\xeb\\x84\\xa4\\x01' 네\r\n>>> ");
}

TEST_F(BoardTest, FilesLiveInTheFlashFolder)
{
    StartBoard({{"seed.txt", "from the host\n"}});
    Command("f = open('out.txt', 'w')");
    Command("f.write('line one\\n')");
    // The write can already be seen from the host side before the file is closed.
    EXPECT_EQ(FBoard->ReadFlashFile("out.txt"), "line one\n");
    Command("f.write('line two\\n')");
    Command("f.close()");
    EXPECT_EQ(FBoard->ReadFlashFile("out.txt"), "line one\nline two\n");

    // The blank line comes from the file's own newline followed by print's.
    EXPECT_EQ(Command("print(open('seed.txt').read())"), "print(open('seed.txt').read())\r\nfrom the host\r\n\r\n>>> ");
    // A file the host writes while the board runs shows up in the board's listing.
    FBoard->WriteFlashFile("late.txt", "written while running");
    EXPECT_EQ(Command("import os; print(sorted(os.listdir('')))"),
              "import os; print(sorted(os.listdir('')))\r\n['late.txt', 'out.txt', 'seed.txt']\r\n>>> ");
    Command("os.remove('seed.txt')");
    EXPECT_FALSE(FBoard->FlashFileExists("seed.txt"));
    EXPECT_EQ(FBoard->FlashFileNames(), (std::vector<std::string>{"late.txt", "out.txt"}));
}

TEST_F(BoardTest, MachineResetRunsBootAndMainAgain)
{
    StartBoard({{"boot.py", "print('boot ran')\n"}, {"main.py", "print('main ran')\n"}});
    Command("forgotten = 1");
    ASSERT_TRUE(FHost.WriteLine("import machine; machine.reset()"));
    // The reset runs boot.py and main.py again and ends with the banner; names set before it are
    // gone afterwards.
    ASSERT_TRUE(FHost.ReadUntil(Banner)) << FHost.Received();
    const std::string Reboot = FHost.Taken();
    const auto Boot = Reboot.find("boot ran\r\n");
    EXPECT_NE(Boot, std::string::npos) << Reboot;
    EXPECT_LT(Boot, Reboot.find("main ran\r\n"));
    EXPECT_NE(Command("print(forgotten)").find("NameError"), std::string::npos);
}

TEST_F(BoardTest, FormatCommandEmptiesTheFlash)
{
    StartBoard({{"boot.py", "x = 1\n"}, {"lib/tool.py", "y = 2\n"}});
    // A seeded file in a subfolder is listed with its path.
    ASSERT_EQ(FBoard->FlashFileNames(), (std::vector<std::string>{"boot.py", "lib/tool.py"}));
    // Formatting prints nothing and leaves the flash empty, as both the host and the board see it.
    EXPECT_EQ(Command("import os; import flashbdev; os.VfsFat.mkfs(flashbdev.bdev)"),
              "import os; import flashbdev; os.VfsFat.mkfs(flashbdev.bdev)\r\n>>> ");
    EXPECT_TRUE(FBoard->FlashFileNames().empty());
    EXPECT_EQ(Command("print(os.listdir(''))"), "print(os.listdir(''))\r\n[]\r\n>>> ");
}

TEST_F(BoardTest, MachinePinsKeepTheirLevel)
{
    StartBoard();
    Command("from machine import Pin");
    Command("led = Pin(2, Pin.OUT)");
    Command("led.on()");
    // A new Pin object for the same number reads the level set through led.
    EXPECT_EQ(Command("print(led.value(), Pin(2).value())"), "print(led.value(), Pin(2).value())\r\n1 1\r\n>>> ");
    Command("led.off()");
    EXPECT_EQ(Command("print(led.value())"), "print(led.value())\r\n0\r\n>>> ");
}

TEST_F(BoardTest, BoardOutlivesTheHostClosingThePort)
{
    StartBoard();
    Command("kept = 5");
    // Closing the host's side does not stop the board: a new client opens the same port name and
    // finds the earlier names still set.
    FHost.Close();
    TPtyClient Again;
    ASSERT_TRUE(Again.Open(FBoard->PortName()));
    ASSERT_TRUE(Again.WriteLine("print(kept * 2)"));
    EXPECT_TRUE(Again.ReadUntil("print(kept * 2)\r\n10\r\n>>> ")) << Again.Received();
    EXPECT_TRUE(FBoard->Running());
}

TEST_F(BoardTest, PacedBoardStillAnswersEveryByte)
{
    // Output paced at 115200 still brings a 300-character line back whole, both in the echo and in
    // the printed output.
    StartBoard({}, 115200);
    const std::string Long(300, 'a');
    EXPECT_EQ(Command("print('" + Long + "')"), "print('" + Long + "')\r\n" + Long + "\r\n>>> ");
}

} // namespace
