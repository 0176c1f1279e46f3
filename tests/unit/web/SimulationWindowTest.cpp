/*
 * Covers the simulation window and the port-lost message window, both driven through the hub. The
 * simulation window builds its browser only when shown and drops it when closed, so board calls
 * reach the page only in between. Even then, only functions the page offers run, and only with
 * literal array arguments. Page names must stay inside the simulation folder. The message window
 * shows a fixed notice on a 2000 ms timer that a repeat does not restart.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "WindowTestSupport.h"
#include "common/Wait.h"
#include "web/fmMessage.h"
#include "web/fmSimulation.h"

// A board program's call for every page, as the board's output parser sends it.
TJsonData BoardCall(const std::string &AFunction, const std::string &AArguments)
{
    TJsonData Call;
    Call.SetValues("Code", "BoardCall");
    Call.SetValues("Pages", "All");
    Call.SetValues("Function", AFunction);
    Call.SetValues("Arguments", AArguments);
    return Call;
}

class SimulationWindow : public TWindowsTest
{
protected:
    // Only valid after the window is shown, since Chromium() is null until then.
    QWebEnginePage &Page() { return *Simulation.Chromium()->page(); }
    QVariant Run(const QString &AScript) { return RunScript(Page(), AScript); }
    void ShowToru()
    {
        Deliver("ShowSimulation", {{"Page", "Toru"}});
        ASSERT_NE(Simulation.Chromium(), nullptr);
        // Polls up to 30 s until the page's simulation object exists, so the Brightness reads that
        // follow have something to ask.
        ASSERT_TRUE(WaitUntil([&] { return Run("typeof VemtoSim").toString() == "object"; }, 30000));
    }
    // Pin brightness as the page reports it; the tests expect 0 for an unlit pin and 1 after led
    // with value 1.
    double Brightness(int APin) { return Run(QString("VemtoSim.state(%1).brightness").arg(APin)).toDouble(); }

    TfmSimulation Simulation;
};

// Before show: a 400x300 dialog that stays on top, no browser or browser parent, and an idle 200
// ms start timer.
TEST_F(SimulationWindow, IsASmallDialogOnTopWithoutABrowserUntilShown)
{
    EXPECT_TRUE(Simulation.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(Simulation.windowType(), Qt::Dialog);
    EXPECT_EQ(Simulation.size(), QSize(400, 300));
    EXPECT_EQ(Simulation.windowTitle(), "Simulation");
    EXPECT_FALSE(Simulation.isVisible());
    EXPECT_EQ(Simulation.Chromium(), nullptr);
    EXPECT_EQ(Simulation.CEFWindowParent(), nullptr);
    EXPECT_EQ(Simulation.tmStart().interval(), 200);
    EXPECT_FALSE(Simulation.tmStart().isActive());
}

// Showing builds the browser inside its parent widget. Once the title reads "Simulation", the
// start timer has stopped, and the loaded URL carries the interface language.
TEST_F(SimulationWindow, ShowSimulationBuildsTheBrowserAndLoadsThePageAfterTheStartDelay)
{
    Deliver("ShowSimulation", {{"Page", "Toru"}});
    EXPECT_TRUE(Simulation.isVisible());
    ASSERT_NE(Simulation.Chromium(), nullptr);
    EXPECT_EQ(Simulation.Chromium()->parentWidget(), Simulation.CEFWindowParent());
    EXPECT_TRUE(Simulation.PageURL().ends_with("common/simulation/Toru/index.html"));
    ASSERT_TRUE(WaitForTitle(Page(), "Simulation"));
    EXPECT_FALSE(Simulation.tmStart().isActive());
    EXPECT_TRUE(Page().url().toString().endsWith("common/simulation/Toru/index.html?language=English"));
}

// A call made before the browser exists is dropped, not kept for later. pwm 512 must give
// 512/1023, about 0.5. After close, a new show gives a fresh page, so the pin 5 call made while
// closed leaves no trace.
TEST_F(SimulationWindow, BoardCallsReachThePageOnlyWhileItsBrowserExists)
{
    Deliver(BoardCall("VemtoSim.led", "[2, 1]"));
    EXPECT_EQ(Simulation.Chromium(), nullptr);

    ShowToru();
    EXPECT_EQ(Brightness(2), 0.0) << "nothing from before the window was shown";
    Deliver(BoardCall("VemtoSim.led", "[2, 1]"));
    EXPECT_EQ(Brightness(2), 1.0);
    Deliver(BoardCall("VemtoSim.pwm", "[4, 512]"));
    EXPECT_NEAR(Brightness(4), 512.0 / 1023, 1e-9);
    EXPECT_TRUE(Run("VemtoSim.state(4).led").toBool());

    Simulation.close();
    EXPECT_EQ(Simulation.Chromium(), nullptr) << "the browser goes with the window";
    EXPECT_EQ(Simulation.CEFWindowParent(), nullptr);
    Deliver(BoardCall("VemtoSim.led", "[5, 1]"));

    ShowToru();
    EXPECT_NE(Simulation.Chromium(), nullptr);
    EXPECT_EQ(Brightness(2), 0.0) << "a new browser with a fresh page";
    EXPECT_FALSE(Run("VemtoSim.state(5).led").toBool());
}

// Only the functions the page offers run, and only with literal arguments; a call made up by
// another sender is held to the same rule.
TEST_F(SimulationWindow, BoardCallsRunOnlyTheFunctionsThePageOffers)
{
    ShowToru();
    Run("window.untouched = true; window.hacked = 0");
    // Refused: a function the page does not offer, a state reader, arguments that close the call
    // early, script in the function name, eval, and an object instead of an array. Each must leave
    // pin 2 dark, hacked at 0 and the page not reloaded.
    const std::pair<std::string, std::string> Refused[] = {
        {"location.reload", "[]"},
        {"VemtoSim.state", "[2]"},
        {"VemtoSim.led", "[2, 1]); window.hacked = (1"},
        {"VemtoSim.led(2, 1); window.hacked = 1; void", "[]"},
        {"window.eval", "[\"window.hacked = 1\"]"},
        {"VemtoSim.led", "{\"pin\": 2}"},
    };
    for (const auto &[Function, Arguments] : Refused) {
        SCOPED_TRACE(Function + Arguments);
        Deliver(BoardCall(Function, Arguments));
        EXPECT_EQ(Brightness(2), 0.0);
        EXPECT_EQ(Run("window.hacked").toInt(), 0);
        EXPECT_TRUE(Run("window.untouched === true").toBool()) << "the page was not reloaded";
    }
    // A call with no Arguments field is refused too. A string argument holding script stays a
    // string, so led runs and pin 2 lights while hacked stays 0.
    TJsonData Forged = BoardCall("VemtoSim.led", "[2, 1]");
    Forged.Delete("Arguments");
    Deliver(Forged);
    EXPECT_EQ(Brightness(2), 0.0) << "no arguments at all";
    Deliver(BoardCall("VemtoSim.led", "[2, \"1); window.hacked = (1\"]"));
    EXPECT_EQ(Run("window.hacked").toInt(), 0) << "a text argument stays a text";
    EXPECT_EQ(Brightness(2), 1.0) << "the offered function ran with it";
}

// Names that climb out with .. leave PageURL empty and show one title. A name that stays inside
// but has no page shows a load-failure title instead.
TEST_F(SimulationWindow, PageNamesOutsideTheSimulationFolderAreRefusedVisibly)
{
    for (const char *Name : {"..", "../../VemtoCode/Select/index", "Toru/../.."}) {
        Deliver("ShowSimulation", {{"Page", Name}});
        EXPECT_EQ(Simulation.PageURL(), "") << Name;
        EXPECT_TRUE(WaitForTitle(Page(), "There is no simulation page of that name.")) << Name;
    }
    Deliver("ShowSimulation", {{"Page", "Nowhere"}});
    EXPECT_TRUE(WaitForTitle(Page(), "The page could not be loaded."));
}

TEST_F(SimulationWindow, TerminateClosesIt)
{
    ShowToru();
    // Terminate hides the window and releases its browser.
    Deliver("Terminate", {{"Msg", ""}});
    EXPECT_FALSE(Simulation.isVisible());
    EXPECT_EQ(Simulation.Chromium(), nullptr);
}

TEST_F(SimulationWindow, FollowsTheInterfaceLanguage)
{
    // SetCountry switches the title to Korean; after the language is set back, ViewIsReady applies
    // the English title.
    Deliver("SetCountry", {{"Country", "Korea"}, {"Language", "Korean"}});
    EXPECT_EQ(Simulation.windowTitle(), "시뮬레이션");
    UseLanguage("English");
    Deliver("ViewIsReady");
    EXPECT_EQ(Simulation.windowTitle(), "Simulation");
}

// With a parent, the window's frame centre must match the parent's frame centre.
TEST_F(SimulationWindow, IsCentredOnTheMainWindow)
{
    QWidget Main;
    Main.setGeometry(120, 80, 600, 440);
    Main.show();
    TfmSimulation Centred(&Main);
    Centred.show();
    EXPECT_EQ(Centred.frameGeometry().center(), Main.frameGeometry().center());
}

using MessageWindow = TWindowsTest;

// Checks the fixed look first. PortClosed then shows the notice with a 2000 ms timer, and the
// window hides itself and stops the timer.
TEST_F(MessageWindow, PortClosedShowsTheNoticeForTwoSecondsOnTop)
{
    TfmMessage Message;
    EXPECT_FALSE(Message.isVisible());
    EXPECT_EQ(Message.size(), QSize(350, 100));
    EXPECT_EQ(Message.windowTitle(), "Message");
    EXPECT_TRUE(Message.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(Message.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_TRUE(Message.lbMsg().font().bold());
    EXPECT_EQ(Message.lbMsg().font().pixelSize(), 16);
    EXPECT_EQ(Message.lbMsg().alignment(), Qt::AlignCenter);

    Deliver("PortClosed");
    EXPECT_TRUE(Message.isVisible());
    EXPECT_EQ(Message.lbMsg().text(), "The connection to the Vemto board was lost.");
    EXPECT_TRUE(Message.Timer().isActive());
    EXPECT_EQ(Message.Timer().interval(), 2000);
    EXPECT_TRUE(WaitUntil([&] { return !Message.isVisible(); }, 10000));
    EXPECT_FALSE(Message.Timer().isActive());
}

TEST_F(MessageWindow, ASecondPortClosedDoesNotLengthenTheNotice)
{
    TfmMessage Message;
    Deliver("PortClosed");
    // Waits until more than 500 ms of the notice have passed, so a restarted timer would show up
    // as a larger remaining time.
    ASSERT_TRUE(WaitUntil([&] { return Message.Timer().remainingTime() < TfmMessage::DisplayMs - 500; }));
    Deliver("PortClosed");
    EXPECT_TRUE(Message.isVisible());
    EXPECT_LT(Message.Timer().remainingTime(), TfmMessage::DisplayMs - 500);
}

TEST_F(MessageWindow, SpeaksTheInterfaceLanguage)
{
    // The language is set before the window is built, and the notice must then come out in Korean.
    UseLanguage("Korean");
    TfmMessage Message;
    Deliver("PortClosed");
    EXPECT_EQ(Message.lbMsg().text(), "보드 연결이 끊어졌습니다.");
}
