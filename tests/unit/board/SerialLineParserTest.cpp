/*
 * Drives TSerialLineParser, which takes chunks of board output through Execute, hands back what
 * the terminal should show through GetText, and keeps what it recognised as findings for
 * TakeFindings. Feed pushes chunks in and reads the shown text once. TParserEvents turns findings
 * into JSON hub messages, so tests can compare their codes and values. Every parser is built with
 * a hold time: Held (one hour) keeps unfinished lines back for the whole test, and Quiet (zero)
 * lets them show on the next read. The cases cover lines, prompts, markers, the chip's start-up
 * words, page scripts, tracebacks, banners, and viewed or saved files.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "board/SerialLineParser.h"
#include "core/Globals.h"
#include "core/JsonData.h"
#include "core/MultiLanguage.h"

// What the parser found, each as a hub message: a message as it stands, the other findings
// by their kind ("Reboot", "Banner", "FileViewed") with their name and text.
class TParserEvents
{
public:
    // Only a reference is kept, so the parser must outlive this object.
    explicit TParserEvents(TSerialLineParser &AParser) : FParser(AParser) {}

    // The codes of what was found since the last call.
    std::vector<std::string> Codes()
    {
        // Only the findings of the latest call are kept, which is why tests read FMessages.front()
        // right after Codes().
        FMessages.clear();
        // The table is indexed by Finding.Kind, so its order must follow the order of the kinds in
        // TBoardFinding.
        static const char *const Kinds[] = {"", "Reboot", "Banner", "FileViewed"};
        for (const TBoardFinding &Finding : FParser.TakeFindings()) {
            TJsonData Message;
            // A message finding already carries JSON text with its own Code, such as "SystemTemp"
            // or "BoardError", so it is taken as it stands. The other kinds are wrapped under
            // their kind's name, with Name and Text.
            if (Finding.Kind == TBoardFinding::bfMessage) {
                Message.SetText(Finding.Text);
            } else {
                Message.SetValues("Code", Kinds[Finding.Kind]);
                Message.SetValues("Name", Finding.Name);
                Message.SetValues("Text", Finding.Text);
            }
            FMessages.push_back(Message);
        }
        std::vector<std::string> Result;
        for (const TJsonData &Message : FMessages)
            Result.push_back(Message.Values("Code"));
        return Result;
    }

    // This is public so that tests can read values beyond the code, such as Value, Pages or Line.
    std::vector<TJsonData> FMessages;

private:
    TSerialLineParser &FParser;
};

namespace {

using TTexts = std::vector<std::string>;

// Long enough that no unfinished line is shown for being quiet while a test runs.
constexpr std::chrono::hours Held{1};
// A zero wait makes an unfinished line eligible as soon as GetText is called, unless it may still
// turn out to be a hidden line.
constexpr std::chrono::milliseconds Quiet{0};

// All chunks go in before a single GetText, so the result is what shows after the last chunk. Text
// held back as unfinished stays in the parser for the next Feed.
std::string Feed(TSerialLineParser &AParser, const TTexts &AChunks)
{
    for (const std::string &Chunk : AChunks)
        AParser.Execute(Chunk);
    return AParser.GetText();
}

// Each row uses a fresh parser with Held, so only finished lines, prompts and typing after a
// prompt appear. A lone "\r" ends a line and is shown as "\r\n", while "\r\n" counts as one end.
// For example, "1\r2\r3" shows "1\r\n2\r\n" and keeps "3" back.
TEST(SerialLineParserTest, GathersDisplayTextByLine)
{
    const struct {
        const char *Name;
        TTexts Chunks;
        std::string Shown;
    } Cases[] = {
        {"chunks joined", {"abc", "def\r"}, "abcdef\r\n"},
        {"several lines in one chunk", {"1\r2\r3"}, "1\r\n2\r\n"},
        {"line feed after the carriage return", {"one\r\ntwo\r\n"}, "one\r\ntwo\r\n"},
        {"prompt shown at once", {">>> "}, ">>> "},
        {"prompt split across chunks", {"4\r", ">", ">> "}, "4\r\n>>> "},
        {"prompt after long unfinished output", {"......", "....", ".>", ">> "}, "...........>>> "},
        {"output then prompt", {"4\r>>> "}, "4\r\n>>> "},
        {"continuation prompt held", {"... "}, ""},
        {"continuation prompt released", {"... ", "x = 1\r"}, "... x = 1\r\n"},
        {"backspaces dropped", {"\b\b\b\r"}, "\r\n"},
        {"backspaces do not erase", {"ab\r", "c\b\bd\r"}, "ab\r\ncd\r\n"},
        {"backspaces dropped from the prompt", {">>> \b\b"}, ">>> "},
        {"backspaces dropped after the prompt", {">>> ", "x\b\r"}, ">>> x\r\n"},
        {"typing after the prompt shown as it comes", {">>> ", "pri"}, ">>> pri"},
        {"unfinished line held", {"What is your name? "}, ""},
        {"unknown marker hidden", {"### System.Whatever 1\r"}, ""},
        {"other marker hidden", {"### NextFile\r"}, ""},
        {"marker only at the start", {" ### System.Started\r"}, " ### System.Started\r\n"},
        {"banner without module", {"MicroPython v1.9.4 on 2018-05-11\r"}, "MicroPython v1.9.4 on 2018-05-11\r\n"},
        {"text beyond ASCII", {"온도 \xE2\x84\x83\r"}, "온도 \xE2\x84\x83\r\n"},
    };
    for (const auto &Case : Cases) {
        TSerialLineParser Parser(Held);
        EXPECT_EQ(Feed(Parser, Case.Chunks), Case.Shown) << Case.Name;
        // A second read is empty: GetText hands each piece of text out once rather than returning
        // everything shown so far.
        EXPECT_EQ(Parser.GetText(), "") << Case.Name;
    }
}

// An unfinished line shows once the board is quiet, unless it may still turn out to be a line
// that is never shown; what was shown early is not shown again when the line ends.
TEST(SerialLineParserTest, ShowsAnUnfinishedLineOnceTheBoardIsQuiet)
{
    // With the zero wait, whatever shows early is down to the parser's rules about possible
    // markers and banners, not to timing.
    const struct {
        const char *Name;
        TTexts Chunks;
        std::string Early; // shown before the line ends
        std::string Ending;
        std::string Rest; // shown when it ends
    } Cases[] = {
        {"question of input()", {"What is your name? "}, "What is your name? ", "Ann\r", "Ann\r\n"},
        {"progress dots", {".", "."}, "..", ".\r", ".\r\n"},
        {"marker split across chunks", {"##", "# System.Li"}, "", "ne.Temp: 1\r", ""},
        {"marker start", {"#"}, "", "x\r", "#x\r\n"},
        {"not a marker", {"## x"}, "## x", "\r", "\r\n"},
        {"banner split across chunks", {"MicroPython v1.9.4 on"}, "", " 2018-05-11; ESP32 module with ESP32\r", ""},
        {"not the banner", {"Micro", "bit"}, "Microbit", "!\r", "!\r\n"},
        {"backspaces", {"ab\b"}, "ab", "\bc\r", "c\r\n"},
        {"text beyond ASCII", {"이름? "}, "이름? ", "민수\r", "민수\r\n"},
    };
    for (const auto &Case : Cases) {
        TSerialLineParser Parser(Quiet);
        std::string Early;
        // GetText is read after every chunk, as a terminal polling the link would. In "progress
        // dots", "." and "." show "..", and the ending ".\r" then adds only ".\r\n", never the
        // first two dots again.
        for (const std::string &Chunk : Case.Chunks) {
            Parser.Execute(Chunk);
            Early += Parser.GetText();
        }
        EXPECT_EQ(Early, Case.Early) << Case.Name;
        // A held prefix such as "#" shows only once the line proves to be no marker: "#" followed
        // by "x\r" gives "#x\r\n" together.
        Parser.Execute(Case.Ending);
        EXPECT_EQ(Parser.GetText(), Case.Rest) << Case.Name;
    }
}

// A line without a line end is shown once it runs past the terminal's width, each part once.
TEST(SerialLineParserTest, ShowsALongUnfinishedLineAsItGrows)
{
    // Held is used, so only the line's length can make it show before its end.
    TSerialLineParser Parser(Held);
    // One character short of LineWidth, the line stays back.
    const std::string Short(TSerialLineParser::LineWidth - 1, 'x');
    Parser.Execute(Short);
    EXPECT_EQ(Parser.GetText(), "");

    std::string Line = Short;
    std::string Shown;
    // There are 256 chunks of 4096 bytes, each of a different letter than the chunk before. A part
    // shown twice or dropped would change the joined text, and every chunk must show something as
    // soon as it arrives.
    for (int Chunk = 0; Chunk < 256; ++Chunk) {
        const std::string Text(4096, static_cast<char>('a' + Chunk % 26));
        Line += Text;
        Parser.Execute(Text);
        const std::string Now = Parser.GetText();
        EXPECT_FALSE(Now.empty()) << "chunk " << Chunk;
        Shown += Now;
    }
    Parser.Execute("\r");
    Shown += Parser.GetText();
    // The size check adds 2 for the final "\r\n" and gives a short failure for repeated or lost
    // parts before the long string comparison.
    EXPECT_EQ(Shown.size(), Line.size() + 2);
    EXPECT_EQ(Shown, Line + "\r\n");
}

TEST(SerialLineParserTest, ALongMarkerLineIsNeverShown)
{
    // A marker line three times LineWidth stays hidden both while it grows past the width and at
    // its end, even with the zero wait.
    TSerialLineParser Parser(Quiet);
    const std::string Value(3 * TSerialLineParser::LineWidth, 'v');
    Parser.Execute("### System.Line.Big: " + Value);
    EXPECT_EQ(Parser.GetText(), "");
    Parser.Execute("\r");
    EXPECT_EQ(Parser.GetText(), "");
}

TEST(SerialLineParserTest, ClearDropsTheUnfinishedLine)
{
    TSerialLineParser Parser(Held);
    // Nothing is read before Clear, yet only "new\r\n" comes out afterwards: Clear drops the
    // finished "shown" line not yet taken as well as the unfinished "half".
    Parser.Execute("shown\rhalf");
    Parser.Clear();
    EXPECT_EQ(Feed(Parser, {"new\r"}), "new\r\n");
}

TEST(SerialLineParserTest, ShowsTheMainIsRunningNotice)
{
    TSerialLineParser Parser(Held);
    const std::string Notice = GetLanguageString("MainIsRunning");
    // The marker line is replaced by the language's MainIsRunning text, and the rest of the marker
    // line ("now") is not shown. The next line follows as usual.
    EXPECT_EQ(Feed(Parser, {"### System.MainIsRunning now\r", "ok\r"}), Notice + "\r\nok\r\n");
}

// What an ESP32 prints on its own as it starts is followed by what it means for the student;
// starts one after another without a prompt are a boot loop, told once until a prompt comes.
TEST(SerialLineParserTest, ExplainsTheBoardsStartUpWords)
{
    qputenv("VEMTO_PROGRAM_DIR", VEMTO_PROGRAM_DIR);
    SetCountry("Korea", "Korean");
    // Korean is loaded so that the notices come from a shipped language file rather than from
    // English.
    LoadLanguageStrings();
    // An empty string here would let every expectation below pass without showing a notice, so
    // each key must have text first.
    for (const char *Key : {"RomWaitingForDownload", "RomNoFirmware", "RomBrownout", "RomCrash", "RomBootLoop"})
        ASSERT_FALSE(GetLanguageString(Key).empty()) << Key;
    const struct {
        const char *Name;
        TTexts Chunks;
        std::string Shown;
    } Cases[] = {
        {"Download",
         {"rst:0x1 (POWERON_RESET),boot:0x3 (DOWNLOAD_BOOT(UART0/UART1/SDIO_REI_REO_V2))\r\n",
          "waiting for download\r\n"},
         "rst:0x1 (POWERON_RESET),boot:0x3 (DOWNLOAD_BOOT(UART0/UART1/SDIO_REI_REO_V2))\r\nwaiting for download\r\n"
             + GetLanguageString("RomWaitingForDownload") + "\r\n"},
        {"NoFirmware",
         {"invalid header: 0xffffffff\r\n"},
         "invalid header: 0xffffffff\r\n" + GetLanguageString("RomNoFirmware") + "\r\n"},
        {"Brownout",
         {"Brownout detector was triggered\r\n"},
         "Brownout detector was triggered\r\n" + GetLanguageString("RomBrownout") + "\r\n"},
        {"Crash",
         {"Guru Meditation Error: Core  1 panic'ed (LoadProhibited)\r\n"},
         "Guru Meditation Error: Core  1 panic'ed (LoadProhibited)\r\n" + GetLanguageString("RomCrash") + "\r\n"},
        {"OneStart",
         {"rst:0x1 (POWERON_RESET),boot:0x13 (SPI_FAST_FLASH_BOOT)\r\n>>> "},
         "rst:0x1 (POWERON_RESET),boot:0x13 (SPI_FAST_FLASH_BOOT)\r\n>>> "},
        {"AfterNoise",
         {"\x1b\x7f invalid header: 0xffffffff\r\n"},
         "\x1b\x7f invalid header: 0xffffffff\r\n" + GetLanguageString("RomNoFirmware") + "\r\n"},
        {"QuotedByAProgram",
         {">>> print('Brownout detector was triggered')\r\n"},
         ">>> print('Brownout detector was triggered')\r\n"},
    };
    // Each row gets a fresh parser, so no start counted by one row carries into the next.
    for (const auto &Case : Cases) {
        TSerialLineParser Parser(Held);
        EXPECT_EQ(Feed(Parser, Case.Chunks), Case.Shown) << Case.Name;
    }

    TSerialLineParser Parser(Held);
    const std::string Start = "rst:0x10 (RTCWDT_RTC_RESET),boot:0x13 (SPI_FAST_FLASH_BOOT)\r\n";
    const std::string Loop = GetLanguageString("RomBootLoop");
    // Two starts in a row are shown as they are, with no notice yet.
    EXPECT_EQ(Feed(Parser, {Start, Start}), Start + Start);
    // The count carries over between Feed calls: the third start in a row is followed by the
    // boot-loop notice, and the fourth shows without a second notice.
    EXPECT_EQ(Feed(Parser, {Start, Start}), Start + Loop + "\r\n" + Start);
    // A prompt ends the run of starts.
    EXPECT_EQ(Feed(Parser, {">>> "}), ">>> ");
    // After the prompt, counting begins again, so the third of these starts is followed by the
    // notice once more.
    EXPECT_EQ(Feed(Parser, {"\r\n", Start, Start, Start}), "\r\n" + Start + Start + Start + Loop + "\r\n");
    // A prompt that comes with the rest of its line in one piece ends the run of starts too.
    TSerialLineParser Whole(Held);
    // Two starts, then a prompt with its command in the same chunk, then one start: the prompt
    // resets the count, so no notice appears.
    EXPECT_EQ(Feed(Whole, {Start + Start + ">>> print(1)\r\n" + Start}), Start + Start + ">>> print(1)\r\n" + Start);
}

TEST(SerialLineParserTest, BroadcastsBoardEventsWithWhatTheBoardPrinted)
{
    // A "### System.Line.<name>:<value>" line is hidden and becomes a message whose code is
    // "System" plus the trimmed name. The value is what follows the first colon, trimmed at both
    // ends. For example, " Temp : 1:2 " gives SystemTemp with value "1:2", and quotes, backslashes
    // and text beyond ASCII are kept as printed.
    const struct {
        std::string Line;
        std::string Value;
    } Cases[] = {
        {"### System.Line.Temp:23.5", "23.5"},
        {"### System.Line. Temp : 1:2 ", "1:2"},
        {R"(### System.Line.Temp:say "hi" \d \n \)", R"(say "hi" \d \n \)"},
        {"### System.Line.Temp:\xEC\x98\xA8\xEB\x8F\x84 \"", "\xEC\x98\xA8\xEB\x8F\x84 \""},
    };
    for (const auto &Case : Cases) {
        TSerialLineParser Parser(Held);
        TParserEvents Events(Parser);
        EXPECT_EQ(Feed(Parser, {Case.Line + "\r"}), "");
        ASSERT_EQ(Events.Codes(), TTexts{"SystemTemp"}) << Case.Line;
        const TJsonData &Event = Events.FMessages.front();
        // Fields are compared by position, so the message must hold Code, Value and Text in that
        // order.
        EXPECT_EQ((TTexts{Event.Names(0), Event.Names(1), Event.Names(2)}), (TTexts{"Code", "Value", "Text"}));
        EXPECT_EQ(Event.Values("Value"), Case.Value);
        // Text keeps the whole marker line with its line end made "\r\n".
        EXPECT_EQ(Event.Values("Text"), Case.Line + "\r\n");
    }
}

// Page scripts from the board become calls for the pages, whatever the case of the event's name;
// nothing reaches the handlers that run scripts as they stand.
TEST(SerialLineParserTest, PageScriptsOfTheBoardBecomeCalls)
{
    // RunJS, in any case, becomes a call for All pages and MainJS a call for the Lesson page. The
    // script must come down to one call, whose function name and arguments are taken out. For
    // example, "window.VemtoSim && VemtoSim.led(2, 1)" gives function "VemtoSim.led" with
    // arguments "[2,1]", while string arguments come out quoted, as in "[\"a:b\"]".
    const struct {
        std::string Line;
        std::string Pages;
        std::string Function;
        std::string Arguments;
    } Cases[] = {
        {"### System.Line.RunJS: window.VemtoSim && VemtoSim.led(2, 1)", "All", "VemtoSim.led", "[2,1]"},
        {"### System.Line.runjs: VemtoSim.reset()", "All", "VemtoSim.reset", "[]"},
        {"### System.Line. MainJS : show('\xEC\x98\xA8')", "Lesson", "show", "[\"\xEC\x98\xA8\"]"},
        {"### System.Line.MAINJS:show(\"a:b\")", "Lesson", "show", "[\"a:b\"]"},
    };
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.Line);
        TSerialLineParser Parser(Held);
        TParserEvents Events(Parser);
        EXPECT_EQ(Feed(Parser, {Case.Line + "\r"}), "");
        ASSERT_EQ(Events.Codes(), TTexts{"BoardCall"});
        const TJsonData &Call = Events.FMessages.front();
        EXPECT_EQ(Call.Values("Pages"), Case.Pages);
        EXPECT_EQ(Call.Values("Function"), Case.Function);
        EXPECT_EQ(Call.Values("Arguments"), Case.Arguments);
        EXPECT_EQ(Call.Values("Text"), Case.Line + "\r\n");
    }
}

TEST(SerialLineParserTest, PageScriptsThatAreNoCallAreShownAsText)
{
    // An assignment, a second statement after the call, arithmetic on a call's result, and an
    // empty script are not a single call. Each of these lines is shown as plain text and gives no
    // finding.
    for (const std::string Line : {"### System.Line.RunJS: window.hacked = 1",
                                   "### System.Line.RunJS: VemtoSim.led(2, 1); fetch('http://127.0.0.1/')",
                                   "### System.Line.MainJS: App.run_code('import os') + 1", "### System.Line.RunJs:"}) {
        SCOPED_TRACE(Line);
        TSerialLineParser Parser(Held);
        TParserEvents Events(Parser);
        EXPECT_EQ(Feed(Parser, {Line + "\r", ">>> "}), Line + "\r\n>>> ");
        EXPECT_EQ(Events.Codes(), TTexts{});
    }
}

TEST(SerialLineParserTest, ReportsATracebackAsABoardError)
{
    // The traceback's lines are shown as they arrive, each "\r" turned into "\r\n", and one
    // BoardError is found.
    TSerialLineParser Parser(Held);
    TParserEvents Events(Parser);
    const std::string Report = "Traceback (most recent call last):\r"
                               "  File \"<stdin>\", line 1, in <module>\r"
                               "  File \"<string>\", line 3, in <module>\r"
                               "NameError: name 'x' isn't defined\r";
    EXPECT_EQ(Feed(Parser, {"start\r", Report, ">>> "}),
              "start\r\n"
                  + std::string("Traceback (most recent call last):\r\n"
                                "  File \"<stdin>\", line 1, in <module>\r\n"
                                "  File \"<string>\", line 3, in <module>\r\n"
                                "NameError: name 'x' isn't defined\r\n>>> "));
    ASSERT_EQ(Events.Codes(), TTexts{"BoardError"});
    const TJsonData &Error = Events.FMessages.front();
    // Line comes from the last frame (3, in "<string>") rather than the first (1, in "<stdin>").
    // Error and Message come from the final line, split at its first ": ".
    EXPECT_EQ(Error.Text(),
              "{\"Code\":\"BoardError\",\"Error\":\"NameError\",\"Line\":3,\"Message\":\"name 'x' isn't defined\"}");
}

// The error's message arrives as the board printed it, backslashes and quotes included.
TEST(SerialLineParserTest, ABoardErrorKeepsTheBoardsBackslashes)
{
    TSerialLineParser Parser(Held);
    TParserEvents Events(Parser);
    const std::string Message = R"(can't open 'C:	emp
ew' "ì")";
    Feed(Parser, {"Traceback (most recent call last):\r", "  File \"<stdin>\", line 2, in <module>\r",
                  "OSError: " + Message + "\r", ">>> "});
    ASSERT_EQ(Events.Codes(), TTexts{"BoardError"});
    // The message is compared byte for byte with what was fed, and Line is read as the integer 2,
    // not as text.
    EXPECT_EQ(Events.FMessages.front().Values("Message"), Message);
    EXPECT_EQ(Events.FMessages.front().Integers("Line"), 2);
}

TEST(SerialLineParserTest, AnnouncesABoardStart)
{
    TSerialLineParser Parser(Held);
    TParserEvents Events(Parser);
    // The start marker is hidden and found as VemtoBoardStarted.
    EXPECT_EQ(Feed(Parser, {"### System.Started\r"}), "");
    EXPECT_EQ(Events.Codes(), TTexts{"VemtoBoardStarted"});
}

TEST(SerialLineParserTest, TakesBoardTypeAndVersionFromTheBanner)
{
    // A banner with "; ... module with ..." is hidden and found. The type comes from the module,
    // in any case: ESP32 gives Toru and WiPy gives Kiva. The version ends at the first "-" or
    // space, so "v1.9.4-8-ga9a3caad0" gives "v1.9.4". A banner without a module is shown, as the
    // first test of this file checks.
    const struct {
        std::string Banner;
        std::string Type;
        std::string Version;
    } Cases[] = {
        {"MicroPython v1.9.4-8-ga9a3caad0 on 2018-05-11; ESP32 module with ESP32", "Toru", "v1.9.4"},
        {"MicroPython v1.12 on 2019-12-20; ESP32 module with ESP32", "Toru", "v1.12"},
        {"MicroPython v1.9.4-8-ga9a3caad0 on 2018-05-11; WiPy module with CC3200", "Kiva", "v1.9.4"},
        {"MicroPython v1.11-498 on 2019-10-20; esp32 module with esp32", "Toru", "v1.11"},
    };
    for (const auto &Case : Cases) {
        TSerialLineParser Parser(Held);
        TParserEvents Events(Parser);
        EXPECT_EQ(Feed(Parser, {Case.Banner + "\r"}), "") << Case.Banner;
        ASSERT_EQ(Events.Codes(), TTexts{"Banner"}) << Case.Banner;
        EXPECT_EQ(Events.FMessages.front().Values("Name"), Case.Type) << Case.Banner;
        EXPECT_EQ(Events.FMessages.front().Values("Text"), Case.Version) << Case.Banner;
    }
}

TEST(SerialLineParserTest, HandsAViewedFileToTheEditor)
{
    TSerialLineParser Parser(Held);
    TParserEvents Events(Parser);
    // The name in the start marker stops before " :x", giving "main.py".
    const TTexts Lines = {"### System.Start.View: main.py :x\r", "> print(1)\r",
                          "> id = '@MACADDRESS' + \"@MacAddress\"\r", "### System.End.View\r", "after\r"};
    // The markers are the link's own: the terminal shows the file's lines only.
    EXPECT_EQ(Feed(Parser, Lines), "> print(1)\r\n> id = '@MACADDRESS' + \"@MacAddress\"\r\nafter\r\n");
    ASSERT_EQ(Events.Codes(), TTexts{"FileViewed"});
    EXPECT_EQ(Events.FMessages.front().Values("Name"), "main.py");
    // The file's text drops each "> " prefix and keeps "@MacAddress" as printed: the parser leaves
    // such placeholders for whatever receives the finding.
    EXPECT_EQ(Events.FMessages.front().Values("Text"), "print(1)\r\nid = '@MACADDRESS' + \"@MacAddress\"\r\n");
}

// The view program prints each line of the file twice: a record that keeps it exactly (its line
// end, or none, escaped), which is never shown, and the line behind "> " for the terminal.
TEST(SerialLineParserTest, AViewedFileIsTakenFromItsExactRecords)
{
    TSerialLineParser Parser(Held);
    TParserEvents Events(Parser);
    const TTexts Lines = {"### System.Start.View: a.py\r",
                          "### System.View: a = 1\\r\\n\r",
                          "> a = 1\r",
                          "### System.View: b = '\\\\n'\\n\r",
                          "> b = '\\n'\r",
                          "### System.View: c = 3\r",
                          "> c = 3\r",
                          "### System.End.View\r"};
    // Only the "> " lines are shown. The exact records are hidden even though they sit between
    // them.
    EXPECT_EQ(Feed(Parser, Lines), "> a = 1\r\n> b = '\\n'\r\n> c = 3\r\n");
    ASSERT_EQ(Events.Codes(), TTexts{"FileViewed"});
    // The text is built from the records, not from the shown lines. "\\r\\n" becomes CR LF,
    // "\\\\n" becomes a backslash followed by n, "\\n" becomes LF, and the last record, which has
    // no escaped end, leaves "c = 3" without a line end.
    EXPECT_EQ(Events.FMessages.front().Values("Text"), "a = 1\r\nb = '\\n'\nc = 3");
}

// The board has a saved file complete under its own name: the window that saved it hears where.
TEST(SerialLineParserTest, TellsWhereAFileWasSaved)
{
    TSerialLineParser Parser(Held);
    TParserEvents Events(Parser);
    // Both Upload markers are hidden, and the name between them is kept as printed, text beyond
    // ASCII included.
    EXPECT_EQ(Feed(Parser, {"### System.Start.Upload: 보드.py\r", "### System.End.Upload\r"}), "");
    ASSERT_EQ(Events.Codes(), TTexts{"BoardFileSaved"});
    EXPECT_EQ(Events.FMessages.front().Values("Filename"), "보드.py");
}

TEST(SerialLineParserTest, AViewEndWithoutStartStillOpensTheEditor)
{
    TSerialLineParser Parser(Held);
    TParserEvents Events(Parser);
    // No view was opened, so "> x" is shown but not collected. The end marker still gives
    // FileViewed, with an empty name and empty text.
    EXPECT_EQ(Feed(Parser, {"> x\r", "### System.End.View\r"}), "> x\r\n");
    ASSERT_EQ(Events.Codes(), TTexts{"FileViewed"});
    EXPECT_EQ(Events.FMessages.front().Values("Name"), "");
    EXPECT_EQ(Events.FMessages.front().Values("Text"), "");
}

} // namespace
