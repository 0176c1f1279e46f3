/*
 * Drives a real browser frame over a throw-away program folder and checks what it loads, writes to
 * the debug log and posts on the hub. The fixture builds the program, then the recorder, then the
 * frame, so the frame is destroyed first while the folder and settings still exist. Prepare
 * creates the browser, and its first blank load leads to the home page unless browsing is
 * disabled. Loads finish asynchronously, so tests wait on titles or script results, read log lines
 * through a capture object and hub messages through the recorder. Parameterised suites reuse the
 * fixture for browsing on or off, scroll bars and login results.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <memory>

#include "common/DebugCapture.h"
#include "common/Wait.h"
#include "core/Core.h"
#include "core/Disk.h"
#include "core/Globals.h"
#include "frWebTestSupport.h"
#include "web/Classova.h"
#include "web/WebNavigation.h"
#include "web/WebPage.h"
#include "web/frWeb.h"

namespace {

// Shared by every wait in this file; a wait that runs out makes its assertion fail.
const int TimeOutMs = 30000;

// A frame in a throw-away program folder, its browser prepared and showing the home page.
class FrWebFrame : public ::testing::Test
{
protected:
    // Every fixture test that navigates calls this first, since the browser exists only after
    // Prepare and the home title proves the first load completed.
    void PrepareHome()
    {
        Frame->Prepare();
        ASSERT_TRUE(WaitForTitle(*Frame->Page(), "Home"));
    }

    TWebTestProgram Program{TWebTestProgram::DefaultArguments(), TWebTestProgram::DefaultFiles()};
    THubRecorder Recorder;
    std::unique_ptr<TfrWeb> Frame = std::make_unique<TfrWeb>();
};

// Before Prepare only the parent panel exists; afterwards the view is its child and shows the
// frame's own page object.
TEST_F(FrWebFrame, HoldsTheBrowserInItsParentPanelOnlyAfterPrepare)
{
    EXPECT_EQ(Frame->CEFWindowParent()->objectName(), "CEFWindowParent");
    EXPECT_EQ(Frame->Chromium(), nullptr);
    Frame->Prepare();
    ASSERT_NE(Frame->Chromium(), nullptr);
    EXPECT_EQ(Frame->Chromium()->objectName(), "Chromium");
    EXPECT_EQ(Frame->Chromium()->parentWidget(), Frame->CEFWindowParent());
    EXPECT_EQ(Frame->Chromium()->page(), Frame->Page());
}

TEST_F(FrWebFrame, FirstBlankLoadLeadsToTheHomePage)
{
    // The capture starts before Prepare so the GoHome line written during the first load is
    // caught, along with the before-browse line for the home URL.
    TDebugCapture Capture;
    PrepareHome();
    EXPECT_EQ(Frame->CurrentURL(), HomeAddress());
    EXPECT_EQ(Frame->Page()->url(), AddressToUrl(HomeAddress()));
    EXPECT_TRUE(Capture.Contains("GoHome - " + HomeAddress()));
    EXPECT_TRUE(Capture.Contains("BeforeBrowse (frWeb) - " + Frame->Page()->url().toString().toStdString()));
}

TEST_F(FrWebFrame, GoOperationsLoadAndLogTheirAddress)
{
    PrepareHome();
    // Started after the home page so only lines from the calls below are checked.
    TDebugCapture Capture;
    Frame->GoURL("page");
    ASSERT_TRUE(WaitForTitle(*Frame->Page(), "Common page"));
    EXPECT_TRUE(Capture.Contains("GoURL - " + GetCommonPath() + "page.html"));

    // No list page exists in the default files, so GoLevel is checked by its address and log line
    // rather than a title.
    Frame->GoLevel("2");
    EXPECT_EQ(Frame->CurrentURL(), LevelAddress("2"));
    EXPECT_TRUE(Capture.Contains("GoLevel - " + LevelAddress("2")));

    Frame->GoURL("./other");
    ASSERT_TRUE(WaitForTitle(*Frame->Page(), "Other"));
    // The page leaves other.html on its own; RefreshContent still returns to Other, so it reloads
    // the last address the frame navigated to, not the page on screen, and Refresh logs that same
    // address.
    RunScript(*Frame->Page(), "location.href = 'index.html'");
    ASSERT_TRUE(WaitForTitle(*Frame->Page(), "Home"));
    Frame->RefreshContent();
    ASSERT_TRUE(WaitForTitle(*Frame->Page(), "Other"));
    EXPECT_TRUE(Capture.Contains("RefreshContent - " + GetContentPath() + "other.html"));
    Frame->Refresh();
    EXPECT_TRUE(Capture.Contains("Refresh - " + GetContentPath() + "other.html"));
}

// With "-Free" the first load and GoLogin both show the content folder's free.html, and neither
// GoHome nor GoLogin writes its log line.
TEST(FrWebFree, HomeAndLoginShowTheFreePageWithoutDebugLines)
{
    std::vector<std::string> Arguments = TWebTestProgram::DefaultArguments();
    Arguments.push_back("-Free");
    TWebTestProgram Program(Arguments, TWebTestProgram::DefaultFiles());
    TDebugCapture Capture;
    TfrWeb Frame;
    Frame.Prepare();
    ASSERT_TRUE(WaitForTitle(*Frame.Page(), "Free"));
    EXPECT_EQ(Frame.CurrentURL(), GetContentPath() + "free.html");
    Frame.GoURL("page");
    ASSERT_TRUE(WaitForTitle(*Frame.Page(), "Common page"));
    Frame.GoLogin();
    ASSERT_TRUE(WaitForTitle(*Frame.Page(), "Free"));
    EXPECT_EQ(Frame.CurrentURL(), GetContentPath() + "free.html");
    EXPECT_FALSE(Capture.Contains("GoHome - "));
    EXPECT_FALSE(Capture.Contains("GoLogin - "));
}

TEST_F(FrWebFrame, MissingLocalPageShowsTheErrorPage)
{
    PrepareHome();
    TDebugCapture Capture;
    // "missing" resolves to common/missing.html; the failed load is logged and posts exactly one
    // LoadURL naming 404.html, which then becomes the current address.
    Frame->GoURL("missing");
    ASSERT_TRUE(WaitForTitle(*Frame->Page(), "Not found"));
    EXPECT_EQ(Recorder.Values("LoadURL", "URL"), std::vector<std::string>{"404.html"});
    EXPECT_EQ(Frame->CurrentURL(), GetCommonPath() + "404.html");
    EXPECT_TRUE(Capture.Contains("ChromiumLoadError - file://" + GetCommonPath() + "missing.html"));
}

// With 404.html removed, the error page's own load fails as well; only one request may be
// recorded, which matches the ErrorPageItself case of the address tests.
TEST(FrWebErrorPage, MissingErrorPageIsAskedForOnlyOnce)
{
    std::map<std::string, std::string> Files = TWebTestProgram::DefaultFiles();
    Files.erase("common/404.html");
    TWebTestProgram Program(TWebTestProgram::DefaultArguments(), Files);
    THubRecorder Recorder;
    TfrWeb Frame;
    Frame.Prepare();
    ASSERT_TRUE(WaitForTitle(*Frame.Page(), "Home"));
    TDebugCapture Capture;
    Frame.GoURL("missing");
    const std::string ErrorLine = "ChromiumLoadError - file://" + GetCommonPath() + "404.html";
    // Waiting for the error page's own failure line proves the second failure has happened before
    // the requests are counted.
    ASSERT_TRUE(WaitUntil([&] { return Capture.Contains(ErrorLine); }, TimeOutMs));
    // Give a second request, if one were made, every chance to arrive.
    ProcessEventsFor(1000);
    EXPECT_EQ(Recorder.Values("LoadURL", "URL"), std::vector<std::string>{"404.html"});
}

// A failure in a folder outside the content root is logged but posts no LoadURL; the pause gives a
// late message time to arrive before the empty check.
TEST_F(FrWebFrame, ErrorOutsideTheContentRootAsksForNothing)
{
    PrepareHome();
    TDebugCapture Capture;
    Frame->GoURL("file:///nonexistent-vemto-folder/page.html");
    ASSERT_TRUE(WaitUntil([&] { return Capture.Contains("ChromiumLoadError - file:///nonexistent"); }, TimeOutMs));
    ProcessEventsFor(500);
    EXPECT_TRUE(Recorder.Texts("LoadURL").empty());
}

// The second GoURL starts before the first load ends; the cut-off first load must not ask for the
// error page, and Other stays on screen.
TEST_F(FrWebFrame, LoadSupersededByTheNextOneIsNoError)
{
    PrepareHome();
    Frame->GoURL("page");
    Frame->GoURL("./other");
    ASSERT_TRUE(WaitForTitle(*Frame->Page(), "Other"));
    ProcessEventsFor(500);
    EXPECT_TRUE(Recorder.Texts("LoadURL").empty());
    EXPECT_EQ(Frame->Page()->title(), "Other");
}

struct TRunJSCase {
    const char *Name;
    bool DisableBrowsing;
};

void PrintTo(const TRunJSCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

// Runs once with browsing allowed and once with it disabled.
class FrWebRunJS : public FrWebFrame, public ::testing::WithParamInterface<TRunJSCase>
{};

TEST_P(FrWebRunJS, HubScriptRunsWhileLoadURLObeysDisableBrowsing)
{
    PrepareHome();
    Frame->SetDisableBrowsing(GetParam().DisableBrowsing);
    // In both cases the hub's script reaches the page, shown by the value it sets.
    TCore::Obj().View().sp_SystemRunJS("window.answer = 6 * 7");
    ASSERT_TRUE(WaitUntil([&] { return RunScript(*Frame->Page(), "window.answer").toInt() == 42; }, TimeOutMs));
    TCore::Obj().View().sp_LoadURL("page");
    if (GetParam().DisableBrowsing) {
        // Seeing LoadURL on the hub shows the message was posted; the extra half second lets a
        // load, if one started, change the title before the checks.
        ASSERT_TRUE(WaitUntil([&] { return !Recorder.Texts("LoadURL").empty(); }, TimeOutMs));
        ProcessEventsFor(500);
        EXPECT_EQ(Frame->Page()->title(), "Home");
        EXPECT_EQ(Frame->CurrentURL(), HomeAddress());
    } else {
        EXPECT_TRUE(WaitForTitle(*Frame->Page(), "Common page"));
        EXPECT_EQ(Frame->CurrentURL(), GetCommonPath() + "page.html");
    }
}

INSTANTIATE_TEST_SUITE_P(Frames, FrWebRunJS,
                         ::testing::Values(TRunJSCase{"Browsing", false}, TRunJSCase{"Disabled", true}),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

// Disabling browsing before Prepare keeps the first blank load from going on: the page stays at
// about:blank, GoHome, GoLogin and GoURL change nothing, the current address stays empty and no
// GoHome line is written.
TEST(FrWebDisabled, FirstBlankLoadStaysBlank)
{
    TWebTestProgram Program(TWebTestProgram::DefaultArguments(), TWebTestProgram::DefaultFiles());
    TfrWeb Frame;
    Frame.SetDisableBrowsing(true);
    TDebugCapture Capture;
    Frame.Prepare();
    ASSERT_TRUE(
        WaitUntil([&] { return RunScript(*Frame.Page(), "document.readyState").toString() == "complete"; }, TimeOutMs));
    Frame.GoHome();
    Frame.GoLogin();
    Frame.GoURL("page");
    ProcessEventsFor(500);
    EXPECT_EQ(Frame.CurrentURL(), "");
    EXPECT_EQ(Frame.Page()->url().toString(), "about:blank");
    EXPECT_FALSE(Capture.Contains("GoHome - "));
}

struct TScrollCase {
    const char *Name;
    bool Hide;
    const char *Overflow;
};

void PrintTo(const TScrollCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class FrWebScroll : public FrWebFrame, public ::testing::WithParamInterface<TScrollCase>
{};

// The setting is made before Prepare and still applies after a later load: the document's overflow
// style is "hidden" only when hiding, empty otherwise, and the view's ShowScrollBars attribute is
// its opposite.
TEST_P(FrWebScroll, HiddenScrollBarsAfterEveryLoad)
{
    Frame->SetHideScrollBar(GetParam().Hide);
    PrepareHome();
    Frame->GoURL("page");
    ASSERT_TRUE(WaitForTitle(*Frame->Page(), "Common page"));
    EXPECT_TRUE(WaitUntil(
        [&] {
            return RunScript(*Frame->Page(), "document.documentElement.style.overflow").toString()
                   == GetParam().Overflow;
        },
        TimeOutMs));
    EXPECT_EQ(Frame->Page()->settings()->testAttribute(QWebEngineSettings::ShowScrollBars), !GetParam().Hide);
}

INSTANTIATE_TEST_SUITE_P(Frames, FrWebScroll,
                         ::testing::Values(TScrollCase{"Shown", false, ""}, TScrollCase{"Hidden", true, "hidden"}),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

TEST_F(FrWebFrame, ContextMenuOffersReloadAndBack)
{
    PrepareHome();
    // The menu holds exactly Refresh then Back, each carrying its command number in data(); it is
    // built on the home page and triggered later on another page.
    std::unique_ptr<QMenu> Menu = Frame->CreateContextMenu();
    const QList<QAction *> Actions = Menu->actions();
    ASSERT_EQ(Actions.size(), 2);
    EXPECT_EQ(Actions[0]->text(), "Refresh");
    EXPECT_EQ(Actions[0]->data().toInt(), TfrWeb::ReloadCommand);
    EXPECT_EQ(Actions[1]->text(), "Back");
    EXPECT_EQ(Actions[1]->data().toInt(), TfrWeb::BackCommand);

    Frame->GoURL("page");
    ASSERT_TRUE(WaitForTitle(*Frame->Page(), "Common page"));
    RunScript(*Frame->Page(), "window.marker = 1");
    Actions[0]->trigger();
    // A reload drops window variables, so marker turning undefined proves Refresh reloaded the
    // page shown, and Back then returns to Home.
    ASSERT_TRUE(WaitUntil([&] { return RunScript(*Frame->Page(), "typeof window.marker").toString() == "undefined"; },
                          TimeOutMs));
    Actions[1]->trigger();
    EXPECT_TRUE(WaitForTitle(*Frame->Page(), "Home"));
}

struct TLoginPageCase {
    const char *Name;
    std::string Product;
    std::string Result;
    bool Mismatch;
    bool Home;
};

void PrintTo(const TLoginPageCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class FrWebLoginPage : public FrWebFrame, public ::testing::WithParamInterface<TLoginPageCase>
{};

// Arguments are replaced before Prepare so the home and login addresses use the case's product.
// The result page holds a raw login text, and loading it with "?page=ex_login_result.asp" moves
// the frame to home or login; all four cases, the refused one included, expect ID and subject code
// in the new address.
TEST_P(FrWebLoginPage, LoginResultPageDecidesWhereToGo)
{
    const TLoginPageCase &Case = GetParam();
    Program.SetArguments({Case.Product, "Select", "Select"});
    const std::string ResultFile = Program.Folder() + "result.html";
    SaveTextToUTF8(ResultFile, "<html><body>" + Case.Result + "\n</body></html>");
    Frame->Prepare();
    ASSERT_TRUE(WaitUntil([&] { return Frame->CurrentURL() == HomeAddress(); }, TimeOutMs));
    // The result page comes after the home page has loaded, as it does after a sign-in.
    ASSERT_TRUE(WaitForTitle(*Frame->Page(), Case.Product == "VemtoTeacher" ? "Teacher home" : "Home"));

    Frame->GoURL("file://" + ResultFile + "?page=ex_login_result.asp");
    ASSERT_TRUE(WaitUntil(
        [&] {
            // Also waiting for "status:" in the session text ensures the result was read, not just
            // that the address matched a stale value.
            return Frame->CurrentURL() == (Case.Home ? HomeAddress() : LoginAddress())
                   && TClassova::Obj().Text().find("status:") != std::string::npos;
        },
        TimeOutMs));
    EXPECT_NE(Frame->CurrentURL().find("gcodes=A1&user_id=kim"), std::string::npos) << Frame->CurrentURL();
    if (Case.Mismatch) {
        // Only the teacher at level 4 posts a SystemMessage, with the fixed text and color value
        // below.
        ASSERT_TRUE(WaitUntil([&] { return !Recorder.Texts("SystemMessage").empty(); }, TimeOutMs));
        EXPECT_EQ(Recorder.Values("SystemMessage", "Msg"),
                  std::vector<std::string>{"The user level does not match.\r\nPlease use the student version."});
        EXPECT_EQ(Recorder.Values("SystemMessage", "Color"), std::vector<std::string>{"255"});
    } else {
        EXPECT_TRUE(Recorder.Texts("SystemMessage").empty());
    }
}

// Level3 and Level4 differ only in access level; Refused differs from Level3 only in its status
// code.
const std::string Level4 = "status:000\nID:kim|Access Level:4|Access Subject Code:A1";
const std::string Level3 = "status:000\nID:kim|Access Level:3|Access Subject Code:A1";
const std::string Refused = "status:101\nID:kim|Access Level:3|Access Subject Code:A1";

INSTANTIATE_TEST_SUITE_P(Results, FrWebLoginPage,
                         ::testing::Values(TLoginPageCase{"TeacherWrongLevel", "VemtoTeacher", Level4, true, false},
                                           TLoginPageCase{"TeacherLevel3", "VemtoTeacher", Level3, false, true},
                                           TLoginPageCase{"StudentAnyLevel", "VemtoWebTest", Level4, false, true},
                                           TLoginPageCase{"NotLoggedIn", "VemtoWebTest", Refused, false, false}),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

} // namespace
