/*
 * Drives a real TfrWeb frame showing the home page of a program folder built by TWebTestProgram.
 * It checks what happens when page script opens windows, navigates away, shows boxes, logs to the
 * console, calls App or hangs. A popup asked for by a click becomes a ShowWeb message seen by
 * THubRecorder, and an outside address becomes a shell call. Anything without a click or an
 * address is refused with a log line that TDebugCapture reads. Throughout, BrowserViews confirms
 * that the frame's view stays the only browser view and the page stays on Home.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWebEngineView>
#include <memory>

#include "common/DebugCapture.h"
#include "common/Wait.h"
#include "core/Globals.h"
#include "core/MultiLanguage.h"
#include "frWebTestSupport.h"
#include "web/PageWatchdog.h"
#include "web/WebNavigation.h"
#include "web/WebPage.h"
#include "web/frWeb.h"

namespace {

// Limit in milliseconds handed to each WaitUntil on browser events.
const int TimeOutMs = 30000;

// A frame showing the home page of a throw-away program folder.
class WebPageOnHome : public ::testing::Test
{
protected:
    // Prepare loads the home page, and each test starts only once the title reads Home, so its
    // scripts run against a loaded page.
    void SetUp() override
    {
        Frame->resize(800, 600);
        Frame->show();
        Frame->Prepare();
        ASSERT_TRUE(WaitForTitle(*Frame->Page(), "Home"));
    }

    // Counts every QWebEngineView alive in the application; popups must not add one, leaving the
    // count at 1.
    int BrowserViews() const
    {
        int Count = 0;
        for (QWidget *Widget : QApplication::allWidgets())
            Count += qobject_cast<QWebEngineView *>(Widget) ? 1 : 0;
        return Count;
    }

    // Members are built in declaration order, so Program's arguments and files exist before
    // Recorder and the frame, and the frame is destroyed first.
    TWebTestProgram Program{TWebTestProgram::DefaultArguments(), TWebTestProgram::DefaultFiles()};
    THubRecorder Recorder;
    std::unique_ptr<TfrWeb> Frame = std::make_unique<TfrWeb>();
};

struct TPopupCase {
    const char *Name;
    // Run by the click on a button; empty for a click on the page's targeted link itself.
    const char *Script;
    // Expected ShowWeb Title, empty when window.open was given no name.
    std::string Title;
    std::string Page;
};

// Lets gtest print a case by its name instead of dumping its bytes.
void PrintTo(const TPopupCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class WebPagePopup : public WebPageOnHome, public ::testing::WithParamInterface<TPopupCase>
{};

TEST_P(WebPagePopup, BecomesTheWebWindowWithItsTargetName)
{
    const TPopupCase &Case = GetParam();
    const std::string Target = "file://" + GetContentPath() + Case.Page;
    TDebugCapture Capture;
    // An empty Script means the #help element itself is clicked.
    if (*Case.Script)
        ASSERT_TRUE(ClickToRun(*Frame->Chromium(), Case.Script));
    else
        ASSERT_TRUE(ClickElement(*Frame->Chromium(), "#help"));
    ASSERT_TRUE(WaitUntil([&] { return !Recorder.Texts("ShowWeb").empty(); }, TimeOutMs));
    // Exactly one ShowWeb is expected, carrying the window name as Title and the resolved file
    // URL.
    EXPECT_EQ(Recorder.Values("ShowWeb", "Title"), std::vector<std::string>{Case.Title});
    EXPECT_EQ(Recorder.Values("ShowWeb", "URL"), std::vector<std::string>{Target});
    EXPECT_TRUE(Capture.Contains("ChromiumBeforePopup - " + Target));
    EXPECT_EQ(BrowserViews(), 1);
    // The popup never replaces the frame's own page, which keeps the Home title.
    EXPECT_EQ(Frame->Page()->title(), "Home");
    EXPECT_TRUE(Program.ShellCalls().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Popups, WebPagePopup,
    ::testing::Values(TPopupCase{"NamedOpen", "window.open('other.html', 'Lesson')", "Lesson", "other.html"},
                      TPopupCase{"UnnamedOpen", "window.open('other.html?x=1')", "", "other.html?x=1"},
                      TPopupCase{"TargetedLink", "", "HelpWindow", "other.html"},
                      TPopupCase{"LinkClickedByTheClick", "document.getElementById('help').click()", "HelpWindow",
                                 "other.html"}),
    [](const auto &AInfo) { return std::string(AInfo.param.Name); });

// A page opens no window by itself: what its script asks without the student's click (when it
// loads, on a timer) is refused, a link clicked by the script included.
TEST_F(WebPageOnHome, PopupsNoClickAskedForAreRefused)
{
    // None of these four scripts runs inside a click: a named open, a scripted link click, an
    // outside address and a delayed open. Each must log one refusal, which gives the count of 4.
    const char *const Scripts[] = {"window.open('other.html', 'Lesson')", "document.getElementById('help').click()",
                                   "window.open('https://vemtocode.org/store', 'Shop')",
                                   "setTimeout(function () { window.open('other.html?late=1'); }, 10)"};
    TDebugCapture Capture;
    for (const char *Script : Scripts)
        RunScript(*Frame->Page(), Script);
    // Gives the timer-based open 1500 ms to fire before anything is counted.
    ProcessEventsFor(1500);
    EXPECT_TRUE(Recorder.Texts("ShowWeb").empty());
    EXPECT_TRUE(Program.ShellCalls().empty());
    EXPECT_EQ(Capture.Count("ChromiumBeforePopup - refused, no click asked for it: "), 4);
    EXPECT_EQ(BrowserViews(), 1);
    EXPECT_EQ(Frame->Page()->title(), "Home");
}

// A window the page would write into itself has no address to show: none opens.
TEST_F(WebPageOnHome, APopupWithoutAnAddressOpensNothing)
{
    TDebugCapture Capture;
    // Even with a click behind it, an empty address is refused.
    ASSERT_TRUE(ClickToRun(*Frame->Chromium(), "window.open('', 'Empty')"));
    ASSERT_TRUE(
        WaitUntil([&] { return Capture.Contains("ChromiumBeforePopup - refused, no address to show"); }, TimeOutMs));
    ProcessEventsFor(300);
    EXPECT_TRUE(Recorder.Texts("ShowWeb").empty());
    EXPECT_TRUE(Program.ShellCalls().empty());
}

TEST_F(WebPageOnHome, ExternalPopupGoesToTheDesktop)
{
    ASSERT_TRUE(ClickToRun(*Frame->Chromium(), "window.open('https://vemtocode.org/store', 'Shop')"));
    // The outside address reaches the shell as the file name with no arguments, and no ShowWeb
    // follows.
    ASSERT_TRUE(WaitUntil([&] { return !Program.ShellCalls().empty(); }, TimeOutMs));
    EXPECT_EQ(Program.ShellCalls()[0].FileName, "https://vemtocode.org/store");
    EXPECT_TRUE(Program.ShellCalls()[0].Arguments.empty());
    ProcessEventsFor(500);
    EXPECT_TRUE(Recorder.Texts("ShowWeb").empty());
    EXPECT_EQ(BrowserViews(), 1);
}

struct TLeaveCase {
    const char *Name;
    const char *Link;
    bool Download;
    std::string Opened;
};

void PrintTo(const TLeaveCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class WebPageLeave : public WebPageOnHome, public ::testing::WithParamInterface<TLeaveCase>
{};

TEST_P(WebPageLeave, NavigationLeavesTheBrowser)
{
    const TLeaveCase &Case = GetParam();
    TDebugCapture Capture;
    // Setting location.href goes through BeforeBrowse. A download link starts Downloader from the
    // program folder with the percent-encoded URL as its only argument; any other leaving link
    // goes straight to the shell.
    RunScript(*Frame->Page(), QString("location.href = '%1'").arg(Case.Link));
    ASSERT_TRUE(WaitUntil([&] { return !Program.ShellCalls().empty(); }, TimeOutMs));
    const TWebTestProgram::TShellCall Call = Program.ShellCalls()[0];
    EXPECT_EQ(Call.FileName, Case.Download ? Program.Folder() + "Downloader" : Case.Opened);
    EXPECT_EQ(Call.Arguments, Case.Download ? std::vector<std::string>{Case.Opened} : std::vector<std::string>{});
    EXPECT_TRUE(Capture.Contains("BeforeBrowse (frWeb) - "));
    ProcessEventsFor(500);
    // After a further 500 ms there is still exactly one shell call, and no LoadURL was broadcast,
    // so the page was not loaded in the frame as well.
    EXPECT_EQ(Program.ShellCalls().size(), 1u);
    EXPECT_EQ(Frame->Page()->title(), "Home");
    EXPECT_TRUE(Recorder.Texts("LoadURL").empty());
}

// The space in the archive link must reach the downloader as %20.
INSTANTIATE_TEST_SUITE_P(Links, WebPageLeave,
                         ::testing::Values(TLeaveCase{"Archive", "http://example.org/files/tool kit.zip", true,
                                                      "http://example.org/files/tool%20kit.zip"},
                                           TLeaveCase{"Program", "https://example.org/Setup.EXE", true,
                                                      "https://example.org/Setup.EXE"},
                                           TLeaveCase{"StorageSite", "https://drive.google.com/file/d/1", false,
                                                      "https://drive.google.com/file/d/1"}),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

// Only web addresses leave for the download program or the desktop's browser: a local program
// or archive would be started or opened on this machine.
TEST_F(WebPageOnHome, LocalDownloadsAndExternalFilesStayClosed)
{
    // Relative links resolve to file URLs and are refused by StartDownloader. A file URL outside
    // the content folder is refused by TContentGuard.
    const struct {
        const char *Link;
        const char *Refused;
    } Cases[] = {{"files/tool kit.zip", "StartDownloader - refused"},
                 {"Setup.exe", "StartDownloader - refused"},
                 {"file:///tmp/vemtocode.org/tool.sh", "TContentGuard - refused file:///tmp/vemtocode.org/tool.sh"}};
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.Link);
        TDebugCapture Capture;
        RunScript(*Frame->Page(), QString("location.href = '%1'").arg(Case.Link));
        ASSERT_TRUE(WaitUntil([&] { return Capture.Contains(Case.Refused); }, TimeOutMs));
        EXPECT_TRUE(Program.ShellCalls().empty());
        EXPECT_EQ(Frame->Page()->title(), "Home");
    }
}

// A page's confirm and alert boxes are titled by the window showing the page.
// The boxes carry the window's title and show the page's words as text: markup in them loads
// no picture and offers no link.
TEST_F(WebPageOnHome, PageBoxesCarryTheWindowsTitleAndPlainText)
{
    Frame->window()->setWindowTitle("블록 게임");
    std::vector<QString> Titles;
    std::vector<QString> Texts;
    for (const char *Script :
         {"confirm('<a href=\"https://example.org/\">Clear?</a>')", "alert('<img src=x.png>Done')"}) {
        SCOPED_TRACE(Script);
        // A repeating 50 ms timer answers the box, since confirm and alert hold RunScript until
        // they are closed.
        QTimer Closer;
        QObject::connect(&Closer, &QTimer::timeout, [&] {
            if (auto *Box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                Titles.push_back(Box->windowTitle());
                // Plain text format keeps the markup from rendering, so Texts holds it word for
                // word.
                EXPECT_EQ(Box->textFormat(), Qt::PlainText);
                Texts.push_back(Box->text());
                Box->button(QMessageBox::Ok)->click();
            }
        });
        Closer.start(50);
        // OK on confirm yields true, so the result must not be "false".
        EXPECT_NE(RunScript(*Frame->Page(), Script).toString(), "false") << "OK is yes";
    }
    EXPECT_EQ(Titles, (std::vector<QString>{"블록 게임", "블록 게임"}));
    EXPECT_EQ(Texts, (std::vector<QString>{"<a href=\"https://example.org/\">Clear?</a>", "<img src=x.png>Done"}));
}

// A query after .zip keeps the link off the download path. It is browsed in the frame instead,
// which the logged load error for the same address shows, and no shell call is made.
TEST_F(WebPageOnHome, ArchiveWithQueryIsLoadedInTheBrowser)
{
    TDebugCapture Capture;
    RunScript(*Frame->Page(), "location.href = 'files/tool.zip?x=1'");
    const std::string Address = "file://" + GetContentPath() + "files/tool.zip?x=1";
    ASSERT_TRUE(WaitUntil([&] { return Capture.Contains("ChromiumLoadError - " + Address); }, TimeOutMs));
    EXPECT_TRUE(Program.ShellCalls().empty());
    EXPECT_TRUE(Capture.Contains("BeforeBrowse (frWeb) - " + Address));
}

TEST_F(WebPageOnHome, ConsoleLinesGoToTheDebugOutput)
{
    TDebugCapture Capture;
    // The page evaluates 6 * 7 itself, so "answer 42" shows that the line is the page's own
    // output; the error line takes the same Console prefix.
    RunScript(*Frame->Page(), "console.log('answer ' + 6 * 7); console.error('broken')");
    EXPECT_TRUE(WaitUntil([&] { return Capture.Contains("[Zuna] Console - answer 42"); }, TimeOutMs));
    EXPECT_TRUE(WaitUntil([&] { return Capture.Contains("[Zuna] Console - broken"); }, TimeOutMs));
}

TEST_F(WebPageOnHome, PagePromptsCarryAppCalls)
{
    EXPECT_EQ(RunScript(*Frame->Page(), "App.version()").toString(), "1.9");
}

} // namespace

// A page whose script never ends is stopped a few seconds on: the window shows why, and another
// address loads again. A box the page keeps open longer than that is no hang.
TEST_F(WebPageOnHome, APageThatStopsAnsweringIsStoppedAndTheWindowStaysUsable)
{
    TPageWatchdog &Watchdog = Frame->Page()->Watchdog();
    // The limit is shortened to 2000 ms, while the alert below stays open for 3500 ms, longer than
    // the limit, to show that an open box does not count as a hang.
    Watchdog.SetHangTimeOutMs(2000);
    QTimer Closer;
    QObject::connect(&Closer, &QTimer::timeout, [&] {
        if (auto *Box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
            Box->button(QMessageBox::Ok)->click();
    });
    Closer.setSingleShot(true);
    Closer.start(3500);
    TDebugCapture Capture;
    EXPECT_NE(RunScript(*Frame->Page(), "alert('wait'); 'answered'").toString(), "");
    // No watchdog line was logged while the box was open.
    EXPECT_FALSE(Capture.Contains("TPageWatchdog"));

    // runJavaScript returns at once without waiting for a result, and the endless loop starts from
    // a timer, so this call itself completes.
    Frame->Page()->runJavaScript("setTimeout(function () { while (true) {} }, 0)");
    ASSERT_TRUE(WaitUntil([&] { return Capture.Contains("TPageWatchdog - the page did not answer"); }, TimeOutMs));
    const QString Said = QString::fromStdString(GetLanguageString("PageHung"));
    ASSERT_FALSE(Said.isEmpty());
    // The title changes to the PageHung text of the current language.
    EXPECT_TRUE(WaitUntil([&] { return Frame->Page()->title() == Said; }, TimeOutMs))
        << Frame->Page()->title().toStdString();
    // After the hang the frame must load the home page again, and App must still answer.
    Frame->GoHome();
    EXPECT_TRUE(WaitForTitle(*Frame->Page(), "Home"));
    EXPECT_EQ(RunScript(*Frame->Page(), "App.version()").toString(), "1.9");
}
