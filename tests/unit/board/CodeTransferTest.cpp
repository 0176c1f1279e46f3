/*
 * Tests how board code is built and sent. It covers splitting text into lines, preparing each line
 * to be typed inside a single-quoted string, writing Python literals, and the programs behind the
 * slash command words. It then drives a TSerialUnit on a pseudo-terminal that plays the board.
 * Program and Wrapped rebuild the expected echo framing: _codes_ is emptied, each prepared line is
 * appended to it, and the result is run with exec. Several fixtures change process-wide state
 * (VEMTO_PROGRAM_DIR, country and language, the fast-transfer flag) in SetUp and put it back in
 * TearDown or at the end of the test.
 */
#include "board/BoardCode.h"
#include "board/CodePreparation.h"
#include "board/RawRepl.h"
#include "board/SerialUnit.h"
#include "board/Transfer.h"
#include "core/Globals.h"
#include "core/MultiLanguage.h"
#include "core/PromptLine.h"
#include "support/ZunaLibBase.h"

#include "SerialPty.h"
#include "common/DebugCapture.h"
#include "common/Wait.h"

#include <gtest/gtest.h>

#include <regex>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>

namespace {

// Prefix the unit sends before a program whose request asks for a stop.
const std::string Ctrl = TBoardCode::CtrlC;

// The search resumes after the inserted text, so a replacement that contains AFrom is not matched
// again. For example, replacing a backslash with two in "a\b" finds index 1, inserts two
// characters, and resumes at 3.
std::string ReplaceAll(std::string AText, const std::string &AFrom, const std::string &ATo)
{
    for (auto At = AText.find(AFrom); At != std::string::npos; At = AText.find(AFrom, At + ATo.size()))
        AText.replace(At, AFrom.size(), ATo);
    return AText;
}

// The prepared line is already escaped for single quotes. The backslash-n typed after it becomes a
// newline inside the Python string, and "\n\r" ends the entry at the prompt.
std::string Wrapped(const std::string &APrepared)
{
    return "_codes_ = _codes_ + '" + APrepared + "\\n'\n\r";
}

// The complete expected entry list for a run. Empty input still gives the reset and exec entries,
// as RunCode("") shows.
std::vector<std::string> Program(const std::vector<std::string> &APrepared)
{
    std::vector<std::string> Entries{"_codes_ = ''\n\r"};
    for (const std::string &Line : APrepared)
        Entries.push_back(Wrapped(Line));
    Entries.push_back("exec(_codes_)\n\r");
    return Entries;
}

struct TSplitCase {
    const char *Name;
    std::string Text;
    std::vector<std::string> Lines;
};

// gtest prints parameters with PrintTo, so a failure names the case rather than dumping its bytes.
void PrintTo(const TSplitCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class CodeTransferSplit : public ::testing::TestWithParam<TSplitCase>
{};

TEST_P(CodeTransferSplit, SplitsAtEveryLineEndKind)
{
    // CRLF, a lone CR and a lone LF each end a line. A final end adds no empty line, and LF
    // followed by CR counts as two ends, so "a\n\rb" gives a, "", b.
    EXPECT_EQ(SplitLines(GetParam().Text), GetParam().Lines);
}

INSTANTIATE_TEST_SUITE_P(Texts, CodeTransferSplit,
                         ::testing::Values(TSplitCase{"Empty", "", {}}, TSplitCase{"OneLine", "a", {"a"}},
                                           TSplitCase{"FinalLineEndAddsNothing", "a\n", {"a"}},
                                           TSplitCase{"CrLf", "a\r\nb", {"a", "b"}},
                                           TSplitCase{"LoneCr", "a\rb\r", {"a", "b"}},
                                           TSplitCase{"LfCrIsTwoEnds", "a\n\rb", {"a", "", "b"}},
                                           TSplitCase{"BlankLinesKept", "a\n\n\nb", {"a", "", "", "b"}}),
                         [](const ::testing::TestParamInfo<TSplitCase> &AInfo) { return AInfo.param.Name; });

struct TPrepareCase {
    const char *Name;
    std::string Line;
    std::string Prepared;
};

void PrintTo(const TPrepareCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class CodeTransferPrepare : public ::testing::TestWithParam<TPrepareCase>
{};

TEST_P(CodeTransferPrepare, MakesTheLineSafeForASingleQuotedString)
{
    // A one-line RunCode yields Program of that single prepared line, so each case tests
    // preparation only. Each leading group of four blanks becomes a \t escape, quotes and
    // backslashes are escaped, a comment outside strings is dropped but the blanks before it stay,
    // {mod} becomes %, and control characters become \x escapes.
    EXPECT_EQ(TBoardCode::RunCode(GetParam().Line), Program({GetParam().Prepared}));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CodeTransferPrepare,
    ::testing::Values(TPrepareCase{"FourBlanksBecomeOneTab", "    print('ab')", "\\tprint(\\'ab\\')"},
                      TPrepareCase{"EightBlanksBecomeTwoTabs", "        x = 1", "\\t\\tx = 1"},
                      TPrepareCase{"InnerBlanksStay", "x =     1", "x =     1"},
                      TPrepareCase{"Backslash", "print('a\\nb')", "print(\\'a\\\\nb\\')"},
                      TPrepareCase{"HashInDoubleQuotesStays", "print(\"#\")", "print(\"#\")"},
                      TPrepareCase{"HashInSingleQuotesStays", "print('#')", "print(\\'#\\')"},
                      TPrepareCase{"TrailingCommentDropped", "x = 1  # note", "x = 1  "},
                      TPrepareCase{"CommentAfterString", "print('a') # it's", "print(\\'a\\') "},
                      TPrepareCase{"EscapedQuoteInString", "print('it\\'s # x')", "print(\\'it\\\\\\'s # x\\')"},
                      TPrepareCase{"OtherQuoteInsideString", "print(\"it's\") # c", "print(\"it\\'s\") "},
                      TPrepareCase{"EmptyStringThenComment", "x = '' # c", "x = \\'\\' "},
                      TPrepareCase{"EmptyTripleQuotedStringThenComment", "x = '''''' # c", "x = \\'\\'\\'\\'\\'\\' "},
                      TPrepareCase{"RawStringWithEscapedQuote", "r'\\'#'", "r\\'\\\\\\'#\\'"},
                      TPrepareCase{"WholeLineComment", "# comment", ""},
                      TPrepareCase{"ModPlaceholder", "print(7 {mod} 3)", "print(7 % 3)"},
                      TPrepareCase{"TabInText", "a\tb", "a\\tb"},
                      TPrepareCase{"ControlCharacterIsEscaped", "print('\x03\x08')", "print(\\'\\x03\\x08\\')"}),
    [](const ::testing::TestParamInfo<TPrepareCase> &AInfo) { return AInfo.param.Name; });

struct TSourceCase {
    const char *Name;
    std::string Source;
    std::vector<std::string> Lines;
};

void PrintTo(const TSourceCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class CodeTransferSource : public ::testing::TestWithParam<TSourceCase>
{};

TEST_P(CodeTransferSource, LinesInsideStringsKeepTheirText)
{
    // Lines tracks strings across lines. Text inside a triple-quoted or backslash-continued string
    // keeps its blanks and hashes. Lines outside strings get tabs and lose their comments. An
    // unclosed single-quoted string ends at its line, so the next line is prepared normally.
    EXPECT_EQ(TCodePreparation::Lines(GetParam().Source), GetParam().Lines);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, CodeTransferSource,
    ::testing::Values(
        TSourceCase{"HashInTripleQuotedString", "s = \"\"\"a\nb # c\"\"\"", {"s = \"\"\"a", "b # c\"\"\""}},
        TSourceCase{"Docstring",
                    "def f():\n    \"\"\"\n    # title\n    \"\"\"\n    return 1  # one",
                    {"def f():", "\t\"\"\"", "    # title", "    \"\"\"", "\treturn 1  "}},
        TSourceCase{
            "BlanksInTripleSingleQuotes", "x = '''\n    four\n'''\n    y", {"x = '''", "    four", "'''", "\ty"}},
        TSourceCase{"CommentAfterTheStringCloses", "s = '''a\nb''' # c", {"s = '''a", "b''' "}},
        TSourceCase{"OtherTripleQuoteDoesNotClose", "s = '''a\n\"\"\" # x\n'''", {"s = '''a", "\"\"\" # x", "'''"}},
        TSourceCase{"EscapedQuoteDoesNotClose",
                    "s = \"\"\"a\\\"\"\"\n# in\"\"\" # out",
                    {"s = \"\"\"a\\\"\"\"", "# in\"\"\" "}},
        TSourceCase{"BackslashContinuedString", "s = 'a\\\n    # b' # c", {"s = 'a\\", "    # b' "}},
        TSourceCase{"UnclosedStringEndsAtTheLine", "x = 'abc\n    y = 1 # c", {"x = 'abc", "\ty = 1 "}},
        TSourceCase{"LineJoiningOutsideStrings", "x = 1 + \\\n    2 # c", {"x = 1 + \\", "\t2 "}},
        TSourceCase{"EveryLineKept", "a\n\n# c\nb", {"a", "", "", "b"}}),
    [](const ::testing::TestParamInfo<TSourceCase> &AInfo) { return AInfo.param.Name; });

TEST(CodeTransfer, NowPlaceholderBecomesTheBoardClock)
{
    // The regex asks @@NOW for an eight-number tuple: a four-digit first field and zeros in the
    // fourth and last places.
    const std::string Prepared = TBoardCode::EscapeLine("rtc.datetime(@@NOW)");
    ASSERT_EQ(Prepared.find("@@NOW"), std::string::npos) << Prepared;
    EXPECT_TRUE(std::regex_match(Prepared, std::regex(R"(rtc\.datetime\(\(\d{4}(, \d+){2}, 0(, \d+){3}, 0\)\))")))
        << Prepared;
}

struct TLiteralCase {
    const char *Name;
    std::string Text;
    char Quote;
    std::string Literal;
};

void PrintTo(const TLiteralCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class CodeTransferLiteral : public ::testing::TestWithParam<TLiteralCase>
{};

TEST_P(CodeTransferLiteral, WritesAPythonLiteralOfTheText)
{
    EXPECT_EQ(TBoardCode::PythonString(GetParam().Text, GetParam().Quote), GetParam().Literal);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CodeTransferLiteral,
    ::testing::Values(TLiteralCase{"Plain", "main.py", '\'', "'main.py'"},
                      TLiteralCase{"Apostrophe", "it's.py", '\'', "'it\\'s.py'"},
                      TLiteralCase{"OtherQuoteStays", "it's.py", '"', "\"it's.py\""},
                      TLiteralCase{"Backslash", "a\\b", '\'', "'a\\\\b'"},
                      TLiteralCase{"Injection", "x', 'w'); print('INJECTED'); f = open('y.py", '\'',
                                   "'x\\', \\'w\\'); print(\\'INJECTED\\'); f = open(\\'y.py'"},
                      TLiteralCase{"ControlCharacters", "a\nb\tc\r\x01\x7f", '\'', "'a\\nb\\tc\\r\\x01\\x7f'"},
                      TLiteralCase{"KoreanAsEscapes", "보드.py", '\'', "'\\ubcf4\\ub4dc.py'"}),
    [](const ::testing::TestParamInfo<TLiteralCase> &AInfo) { return AInfo.param.Name; });

TEST(CodeTransfer, RunCodeFramesTheProgram)
{
    // Both lines of the loop are prepared separately, and the indented one gets its tab.
    EXPECT_EQ(TBoardCode::RunCode("for i in range(3):\n    print('ab')"),
              Program({"for i in range(3):", "\\tprint(\\'ab\\')"}));
    EXPECT_EQ(TBoardCode::RunCode(""), Program({}));
}

// Expected entries of SaveToFile. The data goes to name.tmp in binary mode with one f.write per
// line, and the ReplaceFile program is passed to exec as a literal. The old file is replaced only
// after the new one is closed. The two print markers bracket the upload in the board's output.
std::vector<std::string> Saving(const std::string &AName, const std::vector<std::string> &AWrites)
{
    std::vector<std::string> Entries{"print(\"### System.Start.Upload: " + AName + "\")\n\r",
                                     "f = open('" + AName + ".tmp', 'wb')\n\r"};
    for (const std::string &Write : AWrites)
        Entries.push_back("_ = f.write(" + Write + ")\n\r");
    Entries.push_back("f.close()\n\r");
    Entries.push_back("exec(" + TBoardCode::PythonString(TBoardCode::ReplaceFile(AName)) + ")\n\r");
    Entries.push_back("print(\"### System.End.Upload\")\n\r");
    return Entries;
}

// A saved file keeps its comments, blanks, placeholders and line ends: it is data, not code to run.
TEST(CodeTransfer, SaveToFileWritesTheTextAsItStands)
{
    // Line ends stay inside the literals ("\r\n" escaped), the last line has none, and {mod},
    // comments and indentation pass unchanged. Empty text produces no write entries at all.
    EXPECT_EQ(TBoardCode::SaveToFile("a.py", "x = 1 # {mod}\r\n    y = 'q'"),
              Saving("a.py", {"'x = 1 # {mod}\\r\\n'", "'    y = \\'q\\''"}));
    EXPECT_EQ(TBoardCode::SaveToFile("e.py", ""), Saving("e.py", {}));
}

TEST(CodeTransfer, ReplaceFileRenamesTheTemporaryFileOverTheOldOne)
{
    // The temporary file is renamed over the old name. If that raises OSError, the old file is
    // removed and the rename is tried again.
    EXPECT_EQ(TBoardCode::ReplaceFile("it's.py"), "import os\ntry:\n    os.rename('it\\'s.py.tmp', 'it\\'s.py')\n"
                                                  "except OSError:\n    os.remove('it\\'s.py')\n"
                                                  "    os.rename('it\\'s.py.tmp', 'it\\'s.py')\n");
}

struct TDataCase {
    const char *Name;
    std::string Data;
    std::string Literal;
};

void PrintTo(const TDataCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class CodeTransferData : public ::testing::TestWithParam<TDataCase>
{};

TEST_P(CodeTransferData, WritesALiteralOfTheBytes)
{
    EXPECT_EQ(TBoardCode::DataLiteral(GetParam().Data), GetParam().Literal);
}

INSTANTIATE_TEST_SUITE_P(
    Data, CodeTransferData,
    ::testing::Values(TDataCase{"TextStaysTextInAscii", "보드 'x'\n", "'\\ubcf4\\ub4dc \\'x\\'\\n'"},
                      TDataCase{"BinaryBecomesBytes", std::string("a\xff\0'\\", 5), "b'a\\xff\\x00\\'\\\\'"},
                      TDataCase{"CutCharacterIsBinary", "\xeb\xb3", "b'\\xeb\\xb3'"}),
    [](const ::testing::TestParamInfo<TDataCase> &AInfo) { return AInfo.param.Name; });

// The raw REPL takes every byte, so its programs keep the characters as they are, and bytes
// that are not text stand as they are in a bytes literal but for those the raw REPL or the
// parser would act on.
TEST(CodeTransfer, RawProgramsKeepTheirCharacters)
{
    // With false, the literal keeps its characters as they are, because the raw REPL takes any
    // byte.
    EXPECT_EQ(TBoardCode::DataLiteral("보드", false), "'보드'");
    EXPECT_EQ(TBoardCode::PythonString("보드", '"', false), "\"보드\"");
    // Bytes 0 to 4, CR, LF, quote and backslash are escaped; other bytes stay raw. A short octal
    // escape such as \3 is used unless a digit follows, in which case \x03 is used so that the
    // digit is not read into the escape: "\0" then "7" gives \x007.
    const std::pair<std::string, std::string> Cases[] = {
        {std::string("a\xff\x80\x1b\x7f\t", 6), std::string("b'a\xff\x80\x1b\x7f\t'", 9)},
        {std::string("\0\1\2\3\4x", 6), "b'\\0\\1\\2\\3\\4x'"},
        {std::string("\0"
                     "7\3"
                     "0",
                     4),
         "b'\\x007\\x030'"},
        {"\r\n'\\", "b'\\r\\n\\'\\\\'"},
        {"", "b''"},
    };
    for (const auto &[Data, Literal] : Cases)
        EXPECT_EQ(TBoardCode::RawBytesLiteral(Data), Literal) << Literal;
    EXPECT_EQ(TBoardCode::DataLiteral(std::string("\xff\3", 2), false), "b'\xff\\3'");
}

// The prompt drops every byte beyond ASCII: everything the echo framing types is printable
// ASCII, and the board's literals give back the program's and the file's own characters.
TEST(CodeTransfer, EchoFramingTypesOnlyAscii)
{
    // Everything the echo framing types must be printable ASCII, including the entries for
    // non-ASCII programs, file names and command arguments.
    for (const std::vector<std::string> &Entries :
         {TBoardCode::RunCode("print(\"안녕\")  # 인사\nname = input('이름? ')\n"),
          TBoardCode::SaveToFile("인사.py", "print('안녕')\n# 끝"), TBoardCode::WriteLn("/view 인사").Entries,
          TBoardCode::WriteLn("/run 인사").Entries})
        for (const std::string &Entry : Entries)
            EXPECT_TRUE(TPromptLine::IsAscii(Entry)) << Entry;
    EXPECT_EQ(TBoardCode::RunCode("print(\"안녕\")"), Program({"print(\"\\uc548\\ub155\")"}));
}

// A program that may ask gets an input() that reads the answer's bytes and decodes them, as the
// board's own keeps ASCII only; it goes first, as a program of its own.
TEST(CodeTransfer, AProgramThatAsksGetsAnInputThatTakesAnyAnswer)
{
    // A program that calls input() gets InputLine as a separate first program. It is sent with
    // "\n" as a program and with "\n\r" as an echo entry. InputLine reads stdin one byte at a
    // time, is ASCII, and counts as a transfer line. A program without input() stays a single
    // program.
    const auto Asking = TTransfer::Run("a = input('? ')\nprint(a)\n");
    ASSERT_EQ(Asking->Programs().size(), 2u);
    EXPECT_EQ(Asking->Programs().front(), TBoardCode::InputLine() + "\n");
    EXPECT_EQ(Asking->EchoEntries().front(), TBoardCode::InputLine() + "\n\r");
    EXPECT_NE(TBoardCode::InputLine().find("sys.stdin.buffer.read(1)"), std::string::npos);
    EXPECT_TRUE(TPromptLine::IsAscii(TBoardCode::InputLine()));
    EXPECT_TRUE(TBoardCode::IsTransferLine(TBoardCode::InputLine()));
    EXPECT_EQ(TTransfer::Run("print(1)\n")->Programs().size(), 1u);
}

// Lists the board's files and prints their count, skipping "system.run.temp.py". These lines hold
// no backslash or single quote, so they need no further escaping.
std::vector<std::string> ListProgram()
{
    return Program({"import os", "files = os.listdir(\"\")", "count = 0",
                    "for f in files:", "    if f == \"system.run.temp.py\":", "        continue",
                    "    count = count + 1", "    print(f)", "print(str(count) + \" file(s)\")"});
}

// ALiteral is the name as it stands inside double quotes.
std::vector<std::string> DelProgram(const std::string &ALiteral)
{
    const std::string Name = "\"" + ALiteral + "\"";
    // The stat call comes first, so a missing file prints a message instead of raising.
    std::vector<std::string> Lines{"import os",
                                   "try:",
                                   "    os.stat(" + Name + ")",
                                   "except OSError:",
                                   "    print(\"There is no file \" + " + Name + " + \" on the board.\")",
                                   "else:",
                                   "    os.remove(" + Name + ")",
                                   "    print(\"Deleted \" + " + Name + " + \" from the board.\")"};
    // Typed inside the framing's single-quoted string.
    for (std::string &Line : Lines)
        Line = ReplaceAll(ReplaceAll(Line, "\\", "\\\\"), "'", "\\'");
    // Backslashes were doubled before quotes were escaped. The other order would double the
    // backslashes that quote escaping had just added.
    return Program(Lines);
}

std::vector<std::string> ViewProgram(const std::string &AName)
{
    // Typed inside the framing's single-quoted string: its backslashes are doubled.
    const std::string Name = "\"" + AName + "\"";
    // Each file line is printed twice. It is printed once after a marker, with backslash, CR, LF,
    // NUL, 0x04 and backspace escaped so that it stays one output line, and once after "> " for
    // display.
    std::vector<std::string> Lines{
        "try:",
        "    f = open(" + Name + ")",
        "except OSError:",
        "    f = None",
        "    print(\"There is no file \" + " + Name + " + \" on the board.\")",
        "if f:",
        "    print(\"### System.Start.View: " + AName + "\")",
        "    while True:",
        "        line = f.readline()",
        "        if not line:",
        "            break",
        R"PY(        print("### System.View: " + line.replace("\\", "\\\\").replace("\r", "\\r").replace("\n", "\\n").replace("\x00", "\\0").replace("\x04", "\\4").replace("\x08", "\\b")))PY",
        "        print(\"> \" + line.rstrip(\"\\r\\n\"))",
        "    f.close()",
        "    print(\"### System.End.View\")"};
    // These lines hold no single quote, so only backslashes need doubling.
    for (std::string &Line : Lines)
        Line = ReplaceAll(Line, "\\", "\\\\");
    return Program(Lines);
}

struct TCommandCase {
    const char *Name;
    std::string Text;
    // Whether the request interrupts the board and drops whatever is still queued.
    bool NeedStop;
    std::vector<std::string> Entries;
    // The link's own lines, whose echo the terminal hides.
    bool Hidden;
};

void PrintTo(const TCommandCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

// The command words' programs print their answers in English here.
class CodeTransferCommand : public ::testing::TestWithParam<TCommandCase>
{
protected:
    void SetUp() override
    {
        // VEMTO_PROGRAM_DIR is a build-time macro here, so the language strings load from the
        // project's own folder. English makes the printed answers match the expected programs.
        qputenv("VEMTO_PROGRAM_DIR", VEMTO_PROGRAM_DIR);
        SetCountry("Korea", "English");
        LoadLanguageStrings();
    }
};

TEST_P(CodeTransferCommand, QueuesTheCommandsProgram)
{
    const TBoardRequest Request = TBoardCode::WriteLn(GetParam().Text);
    EXPECT_EQ(Request.NeedStop, GetParam().NeedStop);
    EXPECT_EQ(Request.Entries, GetParam().Entries);
    EXPECT_EQ(Request.Hidden, GetParam().Hidden);
}

// /listing is an alias for /list. /view and /run trim blanks and add .py only when the name has no
// extension. /del needs no stop and escapes double quotes in the name. Unknown words, including a
// differently cased one, pass through as visible plain lines. The link's own lines are passed
// through but hidden, and turnoff_pins is guarded by a globals() check.
INSTANTIATE_TEST_SUITE_P(
    Words, CodeTransferCommand,
    ::testing::Values(
        TCommandCase{"List", "/list", true, ListProgram(), true},
        TCommandCase{"ListingIsList", "/listing", true, ListProgram(), true},
        TCommandCase{"ViewAddsExtension", "/view  main ", true, ViewProgram("main.py"), true},
        TCommandCase{"ViewKeepsExtension", "/view a.txt", true, ViewProgram("a.txt"), true},
        TCommandCase{"RunAddsExtension", "/run blink", true, {"import disk;disk.run('blink.py')\n\r"}, true},
        TCommandCase{"RunKeepsExtension", "/run a.txt", true, {"import disk;disk.run('a.txt')\n\r"}, true},
        TCommandCase{"DelKeepsNameAsIs", "/del x", false, DelProgram("x"), true},
        TCommandCase{"DelEscapesTheName", "/del it's \"q\".py", false, DelProgram("it's \\\"q\\\".py"), true},
        TCommandCase{"WordsAreCaseSensitive", "/LIST", false, {"/LIST\n\r"}, false},
        TCommandCase{"PlainLine", "print(1)", false, {"print(1)\n\r"}, false},
        TCommandCase{"StopCleanUpLine", "import gc; gc.collect()", false, {"import gc; gc.collect()\n\r"}, true},
        TCommandCase{"PinsOffOnlyWithTheLibrary",
                     "turnoff_pins()",
                     false,
                     {"turnoff_pins() if 'turnoff_pins' in globals() else None\n\r"},
                     true},
        TCommandCase{"UpdaterFraming", "_codes_ = ''", false, {"_codes_ = ''\n\r"}, true},
        TCommandCase{"UpdaterWrite", "w:print(1)", false, {"w:print(1)\n\r"}, true},
        TCommandCase{"UpdaterEnd", "r:", false, {"r:\n\r"}, true},
        TCommandCase{"EmptyLine", "", false, {"\n\r"}, false}),
    [](const ::testing::TestParamInfo<TCommandCase> &AInfo) { return AInfo.param.Name; });

// A unit opened on a pseudo-terminal whose board echoes, so the whole queue goes out quickly.
class CodeTransferOnPty : public ::testing::Test
{
protected:
    // The board here only echoes: programs go line by line, as to a board without a raw REPL.
    void SetUp() override
    {
        // With fast transfer off, programs go line by line, and this responder echoes every chunk
        // as it arrives.
        SetFastTransfer(false);
        Pty.SetResponder([](const std::string &AChunk) { return AChunk; });
        Unit.SetPort(Pty.Name());
        Unit.Open();
    }
    void TearDown() override
    {
        Unit.Close();
        // The flag is global, so other tests would otherwise inherit it as false.
        SetFastTransfer(true);
    }

    std::string Joined(const std::vector<std::string> &AEntries)
    {
        std::string Result;
        for (const std::string &Entry : AEntries)
            Result += Entry;
        return Result;
    }

    bool BoardReads(const std::string &AText, int ATimeOutMs = 5000)
    {
        // The received bytes must equal AText exactly. Any extra or missing byte fails once the
        // time runs out.
        return WaitUntil([&] { return Pty.Received() == AText; }, ATimeOutMs);
    }

    TSerialPty Pty;
    TSerialUnit Unit;
};

TEST_F(CodeTransferOnPty, RunCodeWithStopSendsCtrlCFirst)
{
    Unit.RunCode("print(\"#\")\r\nx = '#' # note", true);
    // The comment is dropped, but the hash inside each string stays.
    EXPECT_TRUE(BoardReads(Ctrl + Joined(Program({"print(\"#\")", "x = \\'#\\' "})))) << Pty.Received();
}

// A board whose raw REPL does not answer gets the program line by line, and so do later ones;
// Ctrl-B goes first, in case the raw REPL was only slow to answer. This board shows no prompt
// for it, so the lines follow once the link has waited for the raw REPL and for that prompt.
TEST_F(CodeTransferOnPty, BoardWithoutARawReplGetsProgramsLineByLine)
{
    SetFastTransfer(true);
    Unit.RunCode("print(1)", false);
    // The board never answers Ctrl-A with a raw REPL greeting, so the unit first waits out both
    // raw REPL timeouts before typing. The deadline covers those waits plus five seconds.
    const int Waits = TRawRepl::AnswerTimeOut + static_cast<int>(TRawRepl::LeaveTimeOut);
    EXPECT_TRUE(BoardReads("\x01\x02" + Joined(Program({"print(1)"})), Waits + 5000)) << Pty.Received();
    Unit.RunCode("print(2)", false);
    // The second program follows without another Ctrl-A and Ctrl-B; the unit stays with
    // line-by-line sending.
    EXPECT_TRUE(BoardReads("\x01\x02" + Joined(Program({"print(1)"})) + Joined(Program({"print(2)"}))))
        << Pty.Received();
}

// A raw REPL that greets only after the link has given up on it (a board still starting up) is
// left before the program's lines are typed; neither its greeting nor the banner of the normal
// prompt reaches the terminal.
TEST_F(CodeTransferOnPty, LateRawReplGreetingIsLeftBeforeTheLinesAreTyped)
{
    SetFastTransfer(true);
    // Ctrl-A gets silence. Ctrl-B gets a late raw REPL greeting followed by the normal banner and
    // prompt. Any other chunk is echoed back.
    Pty.SetResponder([](const std::string &AChunk) -> std::string {
        if (AChunk.find('\x02') != std::string::npos)
            return "raw REPL; CTRL-B to exit\r\n>\r\nMicroPython v1.9.4 on 2018-05-11; ESP32 module with ESP32\r\n"
                   "Type \"help()\" for more information.\r\n>>> ";
        if (AChunk.find('\x01') != std::string::npos)
            return {};
        return AChunk;
    });
    Unit.RunCode("print(1)", false);
    std::string Shown;
    // Output is collected on every poll, so text that appears at any point during the exchange is
    // checked.
    EXPECT_TRUE(WaitUntil([&] {
        Shown += Unit.GetText();
        return Pty.Received() == "\x01\x02" + Joined(Program({"print(1)"}));
    })) << Pty.Received();
    EXPECT_EQ(Shown.find("raw REPL"), std::string::npos) << Shown;
    EXPECT_EQ(Shown.find("MicroPython"), std::string::npos) << Shown;
}

TEST_F(CodeTransferOnPty, NeedStopDiscardsWhatIsStillQueued)
{
    // Ctrl-C gets no line end back, so "never" waits behind the input lock and is discarded.
    Unit.Stop();
    // The echo of Ctrl-C has no line end, so this line stays queued behind the input lock.
    Unit.Write("never");
    // A save that needs a stop drops the queued line. The end marker arrives, but "never" does
    // not.
    Unit.SaveToFile("a.py", "x = 1", true);
    EXPECT_TRUE(
        WaitUntil([&] { return Pty.Received().find("print(\"### System.End.Upload\")") != std::string::npos; }));
    EXPECT_EQ(Pty.Received().find("never"), std::string::npos);
}

TEST_F(CodeTransferOnPty, DelDoesNotInterruptTheQueue)
{
    Unit.WriteLn("print(1)");
    Unit.WriteLn("/del x");
    // /del has NeedStop false, so print(1) is sent first and nothing is dropped.
    EXPECT_TRUE(BoardReads("print(1)\n\r" + Joined(TBoardCode::WriteLn("/del x").Entries))) << Pty.Received();
}

// In Korean the answers reach the board's prompt as escapes, which it takes.
TEST(CodeTransferWords, AnswersInKoreanAreTypedAsAscii)
{
    qputenv("VEMTO_PROGRAM_DIR", VEMTO_PROGRAM_DIR);
    SetCountry("Korea", "Korean");
    LoadLanguageStrings();
    // In Korean the command programs print their answers as escapes. Each sent command must be
    // ASCII and must contain the escape of one character from those answers.
    for (const char *Command : {"/list", "/del 보드.py"}) {
        const std::vector<std::string> Entries = TBoardCode::WriteLn(Command).Entries;
        std::string Sent;
        for (const std::string &Entry : Entries)
            Sent += Entry;
        EXPECT_TRUE(TPromptLine::IsAscii(Sent)) << Command << "\n" << Sent;
        EXPECT_NE(Sent.find(TPromptLine::Escape(U'파')), std::string::npos) << Command << "\n" << Sent;
    }
    // English is restored for later tests; EXPECT failures do not stop the test before this point.
    SetCountry("Korea", "English");
    LoadLanguageStrings();
}

// The program folder is a fresh one while the test runs, so the board library is read there.
class UploadOnPty : public CodeTransferOnPty
{
protected:
    void SetUp() override
    {
        CodeTransferOnPty::SetUp();
        // The library path is read after the program folder moves to the temporary folder.
        qputenv("VEMTO_PROGRAM_DIR", Folder.path().toUtf8());
        LibPath = GetPythonLibPath();
        // The settings can point the library elsewhere. The test is then skipped, so that it never
        // writes outside the temporary folder.
        if (LibPath.rfind(Folder.path().toStdString(), 0) != 0)
            GTEST_SKIP() << "the settings point the board library at " << LibPath;
        std::filesystem::create_directories(LibPath);
    }
    void TearDown() override
    {
        qunsetenv("VEMTO_PROGRAM_DIR");
        CodeTransferOnPty::TearDown();
    }

    QTemporaryDir Folder;
    std::string LibPath;
};

TEST_F(UploadOnPty, UploadFileSendsTheLibraryFileUnderItsNewName)
{
    std::ofstream(LibPath + "lib.py") << "x = 1\n";
    std::ofstream(LibPath + "blank.py") << " \n\n";
    // A file of blanks only and a file that does not exist both leave the send buffer empty.
    Unit.UploadFile("blank.py", true);
    Unit.UploadFile("missing.py", true);
    EXPECT_TRUE(Unit.SendBuffer().empty());
    // The library file lib.py is sent as boot.py, with Ctrl-C first because the upload asks for a
    // stop.
    Unit.UploadFile("lib.py", "boot.py", true);
    EXPECT_TRUE(BoardReads(Ctrl + Joined(TBoardCode::SaveToFile("boot.py", "x = 1\n")))) << Pty.Received();
}

// Names that lead out of the library folder, as they are written or through a link, send nothing.
TEST_F(UploadOnPty, UploadFileTakesOnlyFilesInsideTheLibraryFolder)
{
    const std::string Secret = Folder.path().toStdString() + "/secret.py";
    std::ofstream(Secret) << "secret = 1\n";
    std::filesystem::create_symlink(Secret, LibPath + "link.py");
    TDebugCapture Capture;
    // Both separator styles of a relative climb, an absolute path, and a link inside the library
    // that points out of it are all refused.
    for (const std::string &Name :
         std::vector<std::string>{"../../../../secret.py", "..\\..\\..\\..\\secret.py", Secret, "link.py"})
        Unit.UploadFile(Name, "leak.py", true);
    EXPECT_TRUE(Unit.SendBuffer().empty());
    // The link passes the name checks but is refused once it is resolved. The refusal is written
    // to the debug log and shown in the terminal.
    EXPECT_TRUE(Capture.Contains("TSerialUnit.UploadFile - refused, outside the library folder: link.py"));
    EXPECT_NE(Unit.GetText().find("link.py is not a file of the board library"), std::string::npos);
}

} // namespace
