/*
 * Integration tests that connect the shared serial link to a simulated board and check the
 * terminal text taken from the link after programs are sent with RunCode or typed with WriteLn.
 * The fixture starts the board with fast transfer off and connects TSerial's single object. On
 * teardown it turns echo showing off, closes the link and turns fast transfer back on.
 * ShownUntilPrompt gathers link output until a mark and a later prompt have appeared. The
 * parameterised cases cover quoting, comments, backslashes, tabs, Korean text, a long line, a
 * thousand lines and text that resembles the link's own framing.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "board/Serial.h"
#include "common/BoardSimulator.h"
#include "common/LinkOutput.h"
#include "common/Wait.h"
#include "core/Globals.h"

namespace {

// Upper bound for each wait on the board; a test that hits it fails through ShownUntilPrompt's
// expectation rather than hanging.
constexpr int CommandTimeOutMs = 60000;

// A simulated board behind the link as the window uses it, with programs typed line by line:
// what GetText() hands the terminal is what the student sees.
class TransferEchoOnBoard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before connecting so the link types programs line by line; TearDown sets it back to
        // true so later tests start from fast transfer.
        SetFastTransfer(false);
        ASSERT_TRUE(FBoard.Start()) << FBoard.ErrorText();
        TSerial::Obj().Connect(FBoard.PortName());
        ASSERT_TRUE(TSerial::Obj().Connected()) << TSerial::Obj().LastError();
    }

    void TearDown() override
    {
        // TSerial is one shared object, so echo showing turned on by one test would otherwise
        // carry into the next.
        TSerial::Obj().SetShowTransferEcho(false);
        TSerial::Obj().Close();
        SetFastTransfer(true);
    }

    // The terminal's text until the board is back at its prompt after AMark has been shown.
    std::string ShownUntilPrompt(const std::string &AMark)
    {
        std::string Shown;
        const bool Done = WaitUntil(
            [&] {
                // Output arrives in pieces across polls, so it is appended and the whole text so
                // far is searched each time.
                Shown += TakeLinkOutput();
                const auto Mark = Shown.find(AMark);
                // Done only when the mark is present, the text ends with the prompt, and that
                // prompt starts at or after the mark's end. Example: Shown "end\r\n>>> " with mark
                // "end\r\n" at 0 gives 9 - 4 = 5 >= 0 + 5, so it is done. A prompt seen before the
                // mark does not end the wait.
                return Mark != std::string::npos && Shown.ends_with(">>> ") && Shown.size() - 4 >= Mark + AMark.size();
            },
            CommandTimeOutMs);
        // EXPECT rather than ASSERT, so the text gathered so far is still returned and shown by
        // the caller's comparison.
        EXPECT_TRUE(Done) << Shown;
        return Shown;
    }

    TBoardSimulator FBoard;
};

struct TProgramCase {
    const char *Name;
    std::string Source;
    std::string Output;
};

// Lets gtest name a failing case by Name alone instead of printing its source, which for LongLine
// is 3000 characters.
void PrintTo(const TProgramCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class TransferEchoProgram : public TransferEchoOnBoard, public ::testing::WithParamInterface<TProgramCase>
{};

// Expected output of the ThousandLines case: print puts a space between its arguments, and the
// board ends each line with \r\n, giving "0 줄\r\n" up to "999 줄\r\n".
std::string ThousandLines()
{
    std::string Text;
    for (int Line = 0; Line < 1000; ++Line)
        Text += std::to_string(Line) + " 줄\r\n";
    return Text;
}

// The terminal shows what the program prints, complete and in order, and none of the framing.
TEST_P(TransferEchoProgram, ShowsOnlyWhatTheProgramPrints)
{
    // print('end') is appended so the wait knows all of the program's own output has arrived
    // before the prompt.
    TSerial::Obj().RunCode(GetParam().Source + "print('end')\n", true);
    const std::string Shown = ShownUntilPrompt("end\r\n");
    // The shown text must begin with a bare \r\n and contain nothing between the program's output
    // and the final prompt.
    EXPECT_EQ(Shown, "\r\n" + GetParam().Output + "end\r\n>>> ");
}

INSTANTIATE_TEST_SUITE_P(
    Programs, TransferEchoProgram,
    ::testing::Values(TProgramCase{"Quotes", "print('it\\'s', \"say \\\"hi\\\"\")\n", "it's say \"hi\"\r\n"},
                      TProgramCase{"HashInStrings", "print('#1', \"#2\")  # note\n", "#1 #2\r\n"},
                      TProgramCase{"Backslashes", "print('a\\\\b', r'\\d')\n", "a\\b \\d\r\n"},
                      TProgramCase{"TripleQuotedString", "s = '''x # y\n    z'''\nprint(s)\n", "x # y\r\n    z\r\n"},
                      TProgramCase{"Tabs", "if True:\n\tprint('a\\tb')\n", "a\tb\r\n"},
                      TProgramCase{"Korean", "print('안녕, 보드')\n", "안녕, 보드\r\n"},
                      TProgramCase{"LongLine", "print('" + std::string(3000, 'x') + "')\n",
                                   std::string(3000, 'x') + "\r\n"},
                      TProgramCase{"ThousandLines", "for i in range(1000):\n    print(i, '줄')\n", ThousandLines()},
                      TProgramCase{"LooksLikeFraming", "print('exec(_codes_)')\n", "exec(_codes_)\r\n"}),
    [](const auto &AInfo) { return std::string(AInfo.param.Name); });

TEST_F(TransferEchoOnBoard, TypedLinesAreEchoedAndTheLinksOwnAreNot)
{
    // The expected text starts at the print line's prompt: the gc line is not echoed, while the
    // print line is.
    TSerial::Obj().WriteLn("import gc; gc.collect()");
    TSerial::Obj().WriteLn("print(6 * 7)");
    EXPECT_EQ(ShownUntilPrompt("42\r\n"), ">>> print(6 * 7)\r\n42\r\n>>> ");
}

TEST_F(TransferEchoOnBoard, EchoShownAgainWhenAskedFor)
{
    // With echo showing on, the framing lines that RunCode sends appear in the terminal text
    // alongside the program's output.
    TSerial::Obj().SetShowTransferEcho(true);
    TSerial::Obj().RunCode("print('shown')\n", true);
    const std::string Shown = ShownUntilPrompt("shown\r\n");
    EXPECT_NE(Shown.find(">>> _codes_ = ''\r\n"), std::string::npos) << Shown;
    EXPECT_NE(Shown.find(">>> exec(_codes_)\r\nshown\r\n"), std::string::npos) << Shown;
}

// Lines in strings and comment lines still count, so the board's line numbers are the source's.
TEST_F(TransferEchoOnBoard, TracebackLineIsTheSourceLine)
{
    // print(y) is the sixth line only if the comment, the blank line and both lines of the
    // triple-quoted string are all counted; y is undefined, so it raises NameError there.
    TSerial::Obj().RunCode("x = 1\n# a comment\n\ns = '''a\n    b'''\nprint(y)\n", true);
    const std::string Shown = ShownUntilPrompt("NameError");
    EXPECT_NE(Shown.find("File \"<string>\", line 6"), std::string::npos) << Shown;
}

} // namespace
