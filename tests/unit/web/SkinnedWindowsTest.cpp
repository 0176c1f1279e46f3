/*
 * Tests the skinned web windows (the editor, the image editor and the web window) through one
 * shared fixture. It checks their frameless top-level layout and title-bar buttons, and how their
 * placement is saved on close and restored on show. It also covers how the core's finalize step
 * closes them, and how the web window handles ShowWeb messages and pages that fail. Kinds lets one
 * loop run the same placement steps on each window class, each window built fresh by its Create
 * function. SaveTextOnClose loads the program's editor page into a window, then empties the shared
 * text so that a later save can be seen.
 */
#include <gtest/gtest.h>

#include <QHostAddress>
#include <QLabel>
#include <QTcpServer>
#include <QTest>
#include <QUrl>
#include <QWebEnginePage>
#include <functional>
#include <memory>

#include "WindowTestSupport.h"
#include "common/PageServer.h"
#include "common/Wait.h"
#include "core/Core.h"
#include "core/Globals.h"
#include "skin/BitmapButton.h"
#include "support/NamedShareMemory.h"
#include "web/LoadWatch.h"
#include "web/WebNavigation.h"
#include "web/WebPage.h"
#include "web/fmEditor.h"
#include "web/fmSVG.h"
#include "web/fmWeb.h"
#include "web/frWeb.h"

namespace {

// Name is both the label for the trace and the key passed to Placement, so it has to match the
// name each window stores its placement under.
struct TWindowKind {
    const char *Name;
    std::function<std::unique_ptr<TfmSkinnedWeb>()> Create;
};

const TWindowKind Kinds[] = {
    {"fmEditor", [] { return std::make_unique<TfmEditor>(); }},
    {"fmSVG", [] { return std::make_unique<TfmSVG>(); }},
    {"fmWeb", [] { return std::make_unique<TfmWeb>(); }},
};

} // namespace

using SkinnedWindows = TWindowsTest;

// Before it is shown, a window has its design size. Showing it applies the default placement of
// 800 by 600. The buttons are then laid out from the right edge with a 6 pixel margin, each 24
// wide and 26 apart: close at 770, full screen at 744, minimise at 718.
TEST_F(SkinnedWindows, AreBorderlessWindowsOfTheirOwnWithTheSkinnedLayout)
{
    TfmSVG Window;
    EXPECT_TRUE(Window.isWindow());
    EXPECT_EQ(Window.parentWidget(), nullptr) << "its own taskbar button, stacked apart";
    EXPECT_TRUE(Window.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_FALSE(Window.isVisible()) << "created hidden";
    EXPECT_EQ(Window.size(), QSize(816, 639));
    EXPECT_EQ(Window.lbTitle().text(), "Vertor Image Editor");
    EXPECT_TRUE(Window.frWeb().DisableBrowsing());
    EXPECT_TRUE(Window.frWeb().HideScrollBar());

    Window.show();
    // ASSERT, because every geometry check below is worked out from a width of 800.
    ASSERT_EQ(Window.size(), QSize(800, 600)) << "the default placement";
    const auto *Client = Window.findChild<QWidget *>("plClient");
    ASSERT_NE(Client, nullptr);
    // The client area is inset 5 pixels at the sides and bottom and 34 at the top: 5 + 790 + 5 =
    // 800 and 34 + 561 + 5 = 600.
    EXPECT_EQ(Client->geometry(), QRect(5, 34, 790, 561));
    EXPECT_EQ(Window.frWeb().parentWidget(), Client);
    EXPECT_EQ(Window.btClose().geometry(), QRect(800 - 6 - 24, 4, 24, 24));
    EXPECT_EQ(Window.btFullScreen().geometry(), QRect(800 - 6 - 24 - 26, 4, 24, 24));
    EXPECT_EQ(Window.btMinimize().geometry(), QRect(800 - 6 - 24 - 52, 4, 24, 24));

    // The web window keeps its scroll bar, unlike the image editor checked above.
    TfmWeb Web;
    EXPECT_FALSE(Web.frWeb().HideScrollBar());
    EXPECT_EQ(Web.lbTitle().text(), "VemtoCode");
}

// The full-screen button toggles maximise both ways. Each state change is waited for, because the
// window manager applies it asynchronously.
TEST_F(SkinnedWindows, ButtonsMinimiseMaximiseAndCloseTheWindow)
{
    TfmEditor Window;
    Window.show();
    QTest::mouseClick(&Window.btFullScreen(), Qt::LeftButton);
    EXPECT_TRUE(WaitUntil([&] { return Window.isMaximized(); }));
    QTest::mouseClick(&Window.btFullScreen(), Qt::LeftButton);
    EXPECT_TRUE(WaitUntil([&] { return !Window.isMaximized(); }));
    QTest::mouseClick(&Window.btMinimize(), Qt::LeftButton);
    EXPECT_TRUE(WaitUntil([&] { return Window.isMinimized(); }));
    // The window is restored before the close click so that the click lands on a visible button.
    Window.showNormal();
    QTest::mouseClick(&Window.btClose(), Qt::LeftButton);
    EXPECT_TRUE(WaitUntil([&] { return !Window.isVisible(); }));
}

// For each kind: a close at 900 by 650 saves all four values, and the next show restores them. A
// close narrower than 800 keeps the earlier values. A stored 640 by 480 is raised to 800 by 600
// when shown.
TEST_F(SkinnedWindows, KeepTheirPlacementOnlyWhenClosedAtLeast800By600)
{
    for (const TWindowKind &Kind : Kinds) {
        SCOPED_TRACE(Kind.Name);
        auto Window = Kind.Create();
        Window->show();
        Window->move(40, 30);
        Window->resize(900, 650);
        Window->close();
        EXPECT_EQ(Placement(Kind.Name, "Left"), 40);
        EXPECT_EQ(Placement(Kind.Name, "Top"), 30);
        EXPECT_EQ(Placement(Kind.Name, "Width"), 900);
        EXPECT_EQ(Placement(Kind.Name, "Height"), 650);

        Window->show();
        EXPECT_EQ(Window->geometry().size(), QSize(900, 650));
        EXPECT_EQ(Window->pos(), QPoint(40, 30));
        Window->move(10, 10);
        Window->resize(799, 700);
        Window->close();
        // With a width of 799 the close saves nothing, so Left stays 40 rather than the 10 it was
        // moved to.
        EXPECT_EQ(Placement(Kind.Name, "Left"), 40) << "closed narrower than 800";
        EXPECT_EQ(Placement(Kind.Name, "Width"), 900);

        // Writes the stored placement directly, without a window, to check how a too-small stored
        // size is handled.
        SavePlacement(Kind.Name, 20, 20, 640, 480);
        Window->show();
        EXPECT_EQ(Window->size(), QSize(800, 600)) << "raised to the least size when shown";
        Window->close();
    }
}

// Finalize closes the shown editor, and that close stores its Left of 15. The web window was never
// shown, so the 60 and 1000 written beforehand must still be in place afterwards.
TEST_F(SkinnedWindows, FinalizeClosesTheOpenWindowsAndLeavesTheOthersPlacementAlone)
{
    TfmEditor Shown;
    TfmWeb NeverShown;
    SavePlacement("fmWeb", 60, 70, 1000, 700);
    Shown.show();
    Shown.move(15, 25);
    TCore::Obj().View().sp_Finalize();
    EXPECT_FALSE(Shown.isVisible());
    EXPECT_EQ(Placement("fmEditor", "Left"), 15);
    EXPECT_FALSE(NeverShown.isVisible());
    EXPECT_EQ(Placement("fmWeb", "Left"), 60);
    EXPECT_EQ(Placement("fmWeb", "Width"), 1000);
}

// The title carries escaped markup, so the page's real title contains literal angle brackets. The
// label starts with the message's Title and is later replaced by the page title.
TEST_F(SkinnedWindows, WebWindowShowsThePopUpTitledByItsNameThenByThePage)
{
    TPageServer Help{
        {{"/help.html",
          "<!DOCTYPE html><html><head><title>&lt;b&gt;Help&lt;/b&gt; page</title></head><body>help</body></html>"}}};
    const std::string Address = Help.Url("/help.html");
    TfmWeb Window;
    Deliver("ShowWeb", {{"Title", "HelpWindow"}, {"URL", Address}});
    EXPECT_TRUE(Window.isVisible());
    EXPECT_EQ(Window.Home(), Address);
    EXPECT_EQ(Window.lbTitle().text(), "HelpWindow");
    ASSERT_TRUE(WaitForTitle(*Window.frWeb().Page(), "<b>Help</b> page"));
    // The page's title is shown as the text it is.
    EXPECT_TRUE(WaitUntil([&] { return Window.lbTitle().text() == "<b>Help</b> page"; }));
    // PlainText keeps the label from rendering the page title as bold markup.
    EXPECT_EQ(Window.lbTitle().textFormat(), Qt::PlainText);
    EXPECT_EQ(Window.frWeb().Page()->url().toString().toStdString(), Address);
}

// The program's code editor page has save_text(), which hands its text to "editor.text".
class SaveTextOnClose : public SkinnedWindows
{
protected:
    // Seeds the shared file name and text, then loads the common edit.html page. It waits for the
    // title the page builds from the file name, then clears editor.text, so that only a save made
    // after this point can fill it again.
    void ShowEditorPage(TfmSkinnedWeb &AWindow)
    {
        TNamedShareMemory::Write("editor.filename", "page.py");
        TNamedShareMemory::Write("editor.text", "print('page')\n");
        AWindow.show();
        AWindow.frWeb().Prepare();
        AWindow.frWeb().Page()->load(AddressToUrl(GetCommonPath() + "edit.html"));
        ASSERT_TRUE(WaitForTitle(*AWindow.frWeb().Page(), "page.py - Editor"));
        TNamedShareMemory::Write("editor.text", "");
    }
};

TEST_F(SaveTextOnClose, WebWindowAsksItsPageToSave)
{
    TfmWeb Window;
    ShowEditorPage(Window);
    Window.close();
    // The web window's close puts the page's text back into the empty shared slot.
    EXPECT_TRUE(WaitUntil([] { return TNamedShareMemory::Read("editor.text") == "print('page')\n"; }));
}

TEST_F(SaveTextOnClose, ImageEditorDoesNot)
{
    TfmSVG Window;
    ShowEditorPage(Window);
    Window.close();
    // Scripts run in the order they were asked for: a save_text() of the close ran before this.
    EXPECT_EQ(RunScript(*Window.frWeb().Page(), "document.title").toString(), "page.py - Editor");
    // The slot is still empty, so the image editor's close asked the page for nothing.
    EXPECT_EQ(TNamedShareMemory::Read("editor.text"), "");
}

// A local file that does not exist gets the error page. The watch records the failed address, and
// the page body names the file.
TEST_F(SkinnedWindows, PagesThatFailOrNeverAnswerAreReplacedByAClearMessage)
{
    TfmWeb Window;
    const std::string Missing =
        QUrl::fromLocalFile(QString::fromStdString(TempFile("missing.html"))).toString().toStdString();
    Deliver("ShowWeb", {{"Title", "Missing"}, {"URL", Missing}});
    EXPECT_TRUE(WaitForTitle(*Window.frWeb().Page(), "The page could not be loaded."));
    EXPECT_EQ(Window.LoadWatch().FailedUrl().toString().toStdString(), Missing);
    EXPECT_TRUE(RunScript(*Window.frWeb().Page(), "document.body.innerText").toString().contains("missing.html"));

    // A server that takes the connection and never answers.
    QTcpServer Silent;
    ASSERT_TRUE(Silent.listen(QHostAddress::LocalHost));
    // Set before the ShowWeb message, so that this load gives up after 500 ms instead of the
    // default wait.
    Window.LoadWatch().SetTimeOutMs(500);
    const std::string Address = "http://127.0.0.1:" + std::to_string(Silent.serverPort()) + "/lesson.html";
    Deliver("ShowWeb", {{"Title", "Silent"}, {"URL", Address}});
    EXPECT_TRUE(WaitForTitle(*Window.frWeb().Page(), "The page did not answer, so loading was stopped."));
    EXPECT_EQ(Window.LoadWatch().FailedUrl().toString().toStdString(), Address);
}
