#include "PageToBoardFixture.h"

#include <algorithm>

#include "board/Serial.h"
#include "common/DebugCapture.h"
#include "common/PageServer.h"
#include "common/Wait.h"
#include "web/frWeb.h"

namespace {

// A board program that makes the board print a script for the window's page.
std::string PrintsPageScript(const std::string &AScript)
{
    return "print('### System.Line.' + 'MainJS: " + AScript + "')";
}

TEST_F(PageToBoardFixture, BoardScriptsRunInLessonPagesOnly)
{
    ConnectFromPage();
    Page("App.run_code(" + JsString(PrintsPageScript("window.fromBoard = 6 * 7")) + ")");
    ASSERT_TRUE(WaitUntil([this] { return Page("window.fromBoard").toInt() == 42; }, TimeOutMs)) << TerminalText();

    TPageServer Other{{{"/page.html", "<html><head><title>Elsewhere</title></head><body></body></html>"}}};
    Window().frWeb().GoURL(Other.Url("/page.html"));
    ASSERT_TRUE(WaitUntil([this] { return Page("document.title").toString() == "Elsewhere"; }, TimeOutMs));
    TDebugCapture Capture;
    TSerial::Obj().RunCode(PrintsPageScript("window.fromBoard = 1"), true);
    ASSERT_TRUE(WaitUntil([&] { return Capture.Contains("RunJS - not run in " + Other.Url("/page.html")); },
                          TimeOutMs))
        << TerminalText();
    EXPECT_EQ(Page("typeof window.fromBoard").toString(), "undefined");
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
