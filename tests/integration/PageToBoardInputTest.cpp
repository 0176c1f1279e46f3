/*
 * Feeds the page empty, malformed, quoted, backslashed, Korean and oversized input through
 * App.run_cmd, App.run_code and App.run_text. After each one it checks that the serial link is
 * still up and that the terminal shows what it should. Each round clears the terminal, runs one
 * script, then calls ExpectAlive, so the board has handled the input before the terminal is read.
 */
#include "PageToBoardFixture.h"

#include "board/Serial.h"

namespace {

// Something a page does with odd or broken input; Shown is what the board must print for it
// (empty when nothing), and BoardError whether the board may answer with an error of its own.
struct TPageInput {
    const char *Name;
    QString Script;
    std::string Shown;
    // When false, any "Error" in the terminal fails the round, even when Shown is empty.
    bool BoardError;
};

std::string Repeated(char ACharacter, size_t ACount)
{
    return std::string(ACount, ACharacter);
}

TEST_F(PageToBoardFixture, OddPageInputNeitherBreaksTheWindowNorTheLink)
{
    ConnectFromPage();
    // The half MiB case puts 2^19 bytes of comment after one print line and stays under the 1 MB
    // bound, while 2^20 bytes pushes the program past it.
    const TPageInput Inputs[] = {
        {"command without a value", "App.run_cmd('Code')", "", false},
        {"command of separators only", "App.run_cmd('///==//')", "", false},
        {"empty command", "App.run_cmd('')", "", false},
        {"unknown code", "App.run_cmd('Code=NoSuchCode/Source=print(1)')", "", false},
        {"run without source", "App.run_cmd('Code=RunCode')", "", false},
        {"run with empty source", "App.run_cmd('Code=RunCode/Source=')", "", false},
        {"number for a text", "App.run_code(5)", "", false},
        {"missing argument", "App.run_code()", "", false},
        {"broken program", "App.run_code(" + JsString("print('open") + ")", "SyntaxError", true},
        {"quotes in a command value", "App.run_cmd(" + JsString("Code=RunCode/Source=print('a\"b' + \"c'd\")") + ")",
         "a\"bc'd", false},
        // The message text keeps a backslash pair as it stands, so the board reads it as one.
        {"quotes and backslashes in code",
         "App.run_code(" + JsString("print(\"it's\", 'say \"hi\"', len('\\\\x41'), '\\\\d')") + ")",
         "it's say \"hi\" 1 \\d", false},
        {"trailing backslash", "App.run_code(" + JsString("print('C:' + chr(92))\n# ends with \\") + ")", "C:\\",
         false},
        {"Korean code", "App.run_code(" + JsString("print('안녕' + '하세요, 보드!')") + ")", "안녕하세요, 보드!",
         false},
        {"Korean text lines", "App.run_text(" + JsString("name = '코딩'\nprint(name + '교실')") + ")", "코딩교실",
         false},
        {"Korean command", "App.run_cmd(" + JsString("Code=RunCode/Source=print('한' + '글')") + ")", "한글", false},
        {"half MiB program", "App.run_code(" + JsString("print('big' + ' one')\n#" + Repeated('x', 1 << 19)) + ")",
         "big one", false},
        {"program over 1 MiB", "App.run_code(" + JsString("print('big' + ' one')\n#" + Repeated('x', 1 << 20)) + ")",
         "The program is too large for the board (1.1 MB); it can be at most 1 MB.", false},
    };
    // Numbering gives each round a marker unlike any earlier round's.
    int Round = 0;
    for (const TPageInput &Input : Inputs) {
        SCOPED_TRACE(Input.Name);
        // Clearing first keeps TerminalText to what this round caused.
        Window().frTerminal().Clear();
        Page(Input.Script);
        // The marker line queues behind the input, so once it shows, everything the input printed
        // is already in the terminal.
        ExpectAlive("alive " + std::to_string(++Round));
        // The link must survive every input, the broken and oversized ones included.
        ASSERT_TRUE(TSerial::Obj().Connected());
        const std::string Shown = TerminalText();
        // An empty Shown checks no text; such rounds only require a live link and, where
        // BoardError is false, no error.
        if (!Input.Shown.empty()) {
            EXPECT_NE(Shown.find(Input.Shown), std::string::npos) << Shown;
        }
        if (!Input.BoardError) {
            EXPECT_EQ(Shown.find("Error"), std::string::npos) << Shown;
        }
    }
}

} // namespace
