/*
 * Tests that what one main window stores is what the next one finds, and that the board's state
 * follows connection events. Each test builds a message with Message, passes it to one of the
 * window's rp_ handlers, and reads the result back through getters. Country, language, account and
 * terminal height outlive a single window, so tests that change the country put it back to
 * "Select".
 */
#include <QLabel>
#include <QSplitter>
#include <functional>
#include <memory>

#include "MainWindowFixture.h"
#include "board/PortFailure.h"
#include "board/Serial.h"
#include "common/DebugCapture.h"
#include "common/Wait.h"
#include "core/Core.h"
#include "core/Globals.h"
#include "terminal/frTerminal.h"
#include "web/WebPage.h"
#include "web/frWeb.h"

namespace {

// What one start remembers, the next start finds: the language chooser is skipped, a language
// switch keeps the account choice, the terminal keeps its height.
TEST_F(TMainWindowFixture, ACountryChosenOnceIsTheCountryOfTheNextStart)
{
    // The test depends on this starting value, which is why the test ends by storing "Select"
    // again.
    ASSERT_EQ(GetCountry(), "Select");
    TJsonData Country = Message("SetCountry", {{"Country", "Korea"}, {"Language", "Korean"}});
    Window().rp_SetCountry(Country);
    // The live setting is reset before Next is built, so the "Korea" read afterwards can only come
    // from what rp_SetCountry stored.
    SetCountry("Select", "Select");

    // Only constructing the window happens here, and that alone brings the stored choice back.
    const TfmMainOfVemtoCode Next;
    EXPECT_EQ(GetCountry(), "Korea");
    EXPECT_EQ(GetLanguage(), "Korean");
    SetCountry("Select", "Select");
}

TEST_F(TMainWindowFixture, ALanguageSwitchShowsTheChosenPageOrHomeOnceTheAccountIsChosen)
{
    // Each case gives an account reply and a URL, plus a lambda that drives a fresh TfrWeb to the
    // expected page. The test then compares two URLs that the frame class produced itself.
    const struct {
        const char *Name;
        const char *Account;
        std::string URL;
        std::function<void(TfrWeb &)> Expected;
    } Cases[] = {
        {"account not chosen", "", "", [](TfrWeb &AWeb) { AWeb.GoLogin(); }},
        {"without an account", "none", "", [](TfrWeb &AWeb) { AWeb.GoHome(); }},
        {"the page's counterpart", "none", "file:///program/VemtoCode/Korean-Toru/lesson-print.html",
         [](TfrWeb &AWeb) { AWeb.GoURL("file:///program/VemtoCode/Korean-Toru/lesson-print.html"); }},
    };
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // The account is set before the language switch. With "" the switch lands on login; with
        // "none" it lands on home, or on the URL when one is given.
        TJsonData Account = Message("SetAccount", {{"Account", Case.Account}});
        Window().PageCommands().rp_SetAccount(Account);
        TJsonData Country = Message("SetCountry", {{"Country", "Korea"}, {"Language", "Korean"}, {"URL", Case.URL}});
        Window().rp_SetCountry(Country);
        TfrWeb Expected;
        Case.Expected(Expected);
        EXPECT_EQ(Window().frWeb().CurrentURL(), Expected.CurrentURL());
    }
    // A new TUserState reads "none", the last case's account, so that choice was stored and not
    // just held by the window.
    EXPECT_EQ(TUserState().Account(), "none");
    SetCountry("Select", "Select");
}

TEST_F(TMainWindowFixture, TheTerminalKeepsItsHeightAcrossStarts)
{
    // One core serves both windows, so the second starts only after the first has shut down.
    TCore Core;
    {
        TfmMainOfVemtoCode First(nullptr, &Core);
        First.show();
        auto *Splitter = First.findChild<QSplitter *>("Splitter1");
        ASSERT_NE(Splitter, nullptr);
        const int Total = Splitter->sizes()[0] + Splitter->sizes()[1];
        // The terminal pane is given exactly 250 px. If the two panes total 700, the sizes become
        // {450, 250}.
        Splitter->setSizes({Total - 250, 250});
        First.close();
        // The stored height is read only after the core's view goes inactive, so the close has run
        // to its end.
        ASSERT_TRUE(WaitUntil([&] { return !Core.View().Active(); }));
    }
    EXPECT_EQ(TUserState().TerminalHeight(), 250);
    TfmMainOfVemtoCode Second(nullptr, &Core);
    Second.show();
    EXPECT_EQ(Second.frTerminal().height(), 250);
}

// The board's state follows what happens to the connection.
TEST_F(TMainWindowFixture, AFailedConnectSaysWhyAndAPulledOutBoardIsLost)
{
    // A path where no device exists, so opening it must fail.
    TJsonData Missing = Message("VemtoCodeConnect", {{"Port", "/dev/vemto-no-such-port"}});
    Window().BoardCommands().rp_VemtoCodeConnect(Missing);
    // The link tells the failure on the hub, whoever asked for the connection.
    ASSERT_TRUE(WaitUntil([&] { return Window().BoardState().Connection() == TBoardState::TConnection::Failed; }));
    EXPECT_EQ(Window().BoardState().Port(), "/dev/vemto-no-such-port");
    // The reason is composed by PortFailureText from the port and the system's message, so it must
    // match that exact wording.
    EXPECT_EQ(
        Window().BoardState().Reason(),
        PortFailureText("/dev/vemto-no-such-port", "Unable to open com port (Error: 2): No such file or directory"));

    // The pseudo-terminal exists only while this pointer owns it. Resetting it later is the
    // unplug.
    auto Unplugged = std::make_unique<TBoardPty>();
    TJsonData Connect = Message("VemtoCodeConnect", {{"Port", Unplugged->Name()}});
    Window().BoardCommands().rp_VemtoCodeConnect(Connect);
    // The connection is already up when the call returns. If it is not, LastError is printed.
    ASSERT_TRUE(TSerial::Obj().Connected()) << TSerial::Obj().LastError();
    TJsonData Opened = Message("PortOpened");
    // The board counts as connected, and the port as the last one used, only after PortOpened.
    Window().BoardCommands().rp_PortOpened(Opened);
    EXPECT_TRUE(Window().BoardState().IsConnected());
    EXPECT_EQ(Window().UserState().LastPort(), Unplugged->Name());

    // The port disappears first, and the explicit CheckPorts then notices it. There is no waiting
    // on a timer.
    Unplugged.reset();
    Window().BoardCommands().CheckPorts();
    EXPECT_EQ(Window().BoardState().Connection(), TBoardState::TConnection::Lost);
    EXPECT_FALSE(TSerial::Obj().Connected());
    // Once the connection is lost, the title no longer names a board and shows only the product.
    EXPECT_EQ(Window().lbTitle().text().toStdString(), GetProductName());

    // A connect typed in the terminal that failed is what the pages show next.
    TJsonData Typed =
        Message("ConnectFailed", {{"Port", "/dev/ttyUSB9"}, {"Reason", "There is no port /dev/ttyUSB9."}});
    // This reason is stored as it is, unlike the composed text checked above.
    Window().BoardCommands().rp_ConnectFailed(Typed);
    EXPECT_EQ(Window().BoardState().Connection(), TBoardState::TConnection::Failed);
    EXPECT_EQ(Window().BoardState().Port(), "/dev/ttyUSB9");
    EXPECT_EQ(Window().BoardState().Reason(), "There is no port /dev/ttyUSB9.");
}

// A board that introduces itself (after a connect, a stop, a replug, the block window's close)
// leaves the lesson where the student is. Only another content folder loads the page again:
// the same lesson from that folder, or the address last asked for where it has none.
TEST_F(TMainWindowFixture, RefreshKeepsTheLessonUnlessTheContentFolderChanges)
{
    // Korea, English and Toru select the English-Toru content folder.
    SetCountry("Korea", "English");
    SetBoardType("Toru");
    Window().show();
    // The test waits until a local file page has loaded, so the relative GoURL below has a folder
    // to resolve against.
    ASSERT_TRUE(WaitUntil([&] { return Window().frWeb().Page() && Window().frWeb().Page()->url().isLocalFile(); }));
    const auto Shown = [&] { return Window().frWeb().Page()->url(); };
    // The fragment lets each case check that refresh keeps the place inside the lesson.
    Window().frWeb().GoURL("./lesson-blink.html#step2");
    ASSERT_TRUE(WaitUntil([&] { return Shown().toLocalFile().endsWith("/English-Toru/lesson-blink.html"); }));
    const struct {
        const char *Name;
        std::function<void()> Change;
        const char *Loaded;
        const char *ShownEnd;
    } Cases[] = {
        {"same board", [] {}, nullptr, "/English-Toru/lesson-blink.html"},
        {"another language", [] { SetCountry("Korea", "Korean"); }, "ShowInContent - ",
         "/Korean-Toru/lesson-blink.html"},
        {"a board without the lesson", [] { SetBoardType("Kiva"); }, "RefreshContent - ", nullptr},
    };
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Case.Change();
        TDebugCapture Debug;
        TJsonData Refresh = Message("Refresh");
        Window().BoardCommands().rp_Refresh(Refresh);
        // Loaded names the one debug line expected, and nullptr means neither line. For example,
        // "another language" expects ShowInContent and not RefreshContent.
        EXPECT_EQ(Debug.Contains("ShowInContent - "), Case.Loaded && std::string(Case.Loaded) == "ShowInContent - ");
        EXPECT_EQ(Debug.Contains("RefreshContent - "), Case.Loaded && std::string(Case.Loaded) == "RefreshContent - ");
        // The Kiva folder has no lesson-blink page, so that case does not check which page is
        // shown.
        if (Case.ShownEnd) {
            EXPECT_TRUE(WaitUntil([&] { return Shown().toLocalFile().endsWith(Case.ShownEnd); }))
                << Shown().toString().toStdString();
            EXPECT_EQ(Shown().fragment(), "step2");
        }
    }
    // Kiva and "Select" are the values the other tests expect to find.
    SetBoardType("Kiva");
    SetCountry("Select", "Select");
}

} // namespace
