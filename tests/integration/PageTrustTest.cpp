#include "PageToBoardFixture.h"

#include <algorithm>

#include "board/Serial.h"
#include "common/DebugCapture.h"
#include "common/Wait.h"

namespace {

// A board program that makes the board print a script for pages, as the board library does.
std::string PrintsPageScript(const std::string &AEvent, const std::string &AScript)
{
    return "print('### System.Line.' + '" + AEvent + ": " + AScript + "')";
}

// A program copied from the web cannot make the pages run its script: the lines are shown as the
// text they are, in the lesson page and everywhere else, and run nowhere.
TEST_F(PageToBoardFixture, ScriptsFromTheBoardAreShownAndNeverRun)
{
    ConnectFromPage();
    Page("window.fromBoard = 0");
    for (const std::string Event : {"MainJS", "RunJS"}) {
        const std::string Script = "window.fromBoard = 6 * 7";
        TSerial::Obj().RunCode(PrintsPageScript(Event, Script), true);
        EXPECT_TRUE(WaitForTerminal("### System.Line." + Event + ": " + Script)) << TerminalText();
    }
    TSerial::Obj().RunCode(PrintsPageScript("MainJS", "App.run_code(\\'import os\\') || 1"), true);
    EXPECT_TRUE(WaitForTerminal("App.run_code('import os') || 1")) << TerminalText();
    EXPECT_EQ(Page("window.fromBoard").toInt(), 0);

    // A call of a function the lesson page does not offer goes nowhere, and is not shown.
    TSerial::Obj().RunCode(PrintsPageScript("MainJS", "location.reload()") + "\nprint('after')", true);
    EXPECT_TRUE(WaitForTerminal("after")) << TerminalText();
    EXPECT_EQ(TerminalText().find("location.reload"), std::string::npos);
    EXPECT_EQ(Page("window.fromBoard").toInt(), 0) << "the page was not reloaded";
}

// Names that lead out of the board library folder copy nothing onto the board, however they
// are written.
TEST_F(PageToBoardFixture, UploadsTakeOnlyFilesOfTheLibraryFolder)
{
    ConnectFromPage();
    RebootFromPage();
    const std::string Settings = std::string(VEMTO_PROGRAM_DIR) + "/VemtoCode.ini";
    std::string Absolute = Settings;
    std::replace(Absolute.begin(), Absolute.end(), '/', '\\');
    for (const std::string &Name : {std::string("..\\..\\..\\..\\VemtoCode.ini"), Absolute}) {
        SCOPED_TRACE(Name);
        TDebugCapture Capture;
        Page("App.run_cmd(" + JsString("Code=UploadAs/Filename=" + Name + "/As=leak.txt") + ")");
        ExpectAlive("after the upload");
        std::string Shown = Name;
        std::replace(Shown.begin(), Shown.end(), '\\', '/');
        EXPECT_TRUE(WaitForTerminal(Shown + " is not a file of the board library")) << TerminalText();
        EXPECT_TRUE(Capture.Contains("TSerialUnit.UploadFile - refused, outside the library folder"));
        EXPECT_FALSE(Board().FlashFileExists("leak.txt"));
    }
}

} // namespace
