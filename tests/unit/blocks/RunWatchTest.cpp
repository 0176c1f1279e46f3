/*
 * Tests TRunWatch, which follows one run on the board: Started begins it, then Ended, Error and
 * StopAsked may arrive in any order, and State, ErrorText and ErrorLine give the outcome. The
 * cases check that an error gives a failed run whether it comes before or after the end, and that
 * a stop, whether asked for or reported by the board as KeyboardInterrupt, gives a stopped run
 * with no error text. Calls made before Started are refused and leave the watch idle.
 */
#include <gtest/gtest.h>

#include "blocks/RunWatch.h"

namespace {

using TState = TRunWatch::TState;

// One step of a run: the link's word that it ended, an error report or a stop the student
// asked for.
struct TStep {
    // Kind chooses which of the watch's methods the step calls; Text and Line are used only by
    // Error.
    enum { Ended, Error, Stop } Kind;
    std::string Text = "";
    int Line = 0;
};

TEST(RunWatch, TheStateFollowsTheRunToItsEnd)
{
    const struct {
        const char *Name;
        std::vector<TStep> Steps;
        TState State;
        std::string ErrorText;
        int Line;
    } Cases[] = {
        {"nothing told yet", {}, TState::rsRunning, "", 0},
        {"the end", {{TStep::Ended}}, TState::rsDone, "", 0},
        {"an error, then the end",
         {{TStep::Error, "ZeroDivisionError", 2}, {TStep::Ended}},
         TState::rsFailed,
         "ZeroDivisionError: divide by zero",
         2},
        {"the end, then the error",
         {{TStep::Ended}, {TStep::Error, "ZeroDivisionError", 2}},
         TState::rsFailed,
         "ZeroDivisionError: divide by zero",
         2},
        {"a stop, then the end", {{TStep::Stop}, {TStep::Ended}}, TState::rsStopped, "", 0},
        {"a stop reported by the board", {{TStep::Error, "KeyboardInterrupt"}}, TState::rsStopped, "", 0},
        {"the stop's error after the end",
         {{TStep::Stop}, {TStep::Ended}, {TStep::Error, "KeyboardInterrupt"}},
         TState::rsStopped,
         "",
         0},
    };
    // Each case uses a new watch that is started before its steps are fed in.
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TRunWatch Watch;
        Watch.Started();
        for (const TStep &Step : Case.Steps) {
            if (Step.Kind == TStep::Ended)
                Watch.Ended();
            else if (Step.Kind == TStep::Error)
                Watch.Error(Step.Text, Step.Text == "ZeroDivisionError" ? "divide by zero" : "", Step.Line);
            else
                Watch.StopAsked();
        }
        EXPECT_EQ(Watch.State(), Case.State);
        EXPECT_EQ(Watch.ErrorText(), Case.ErrorText);
        EXPECT_EQ(Watch.ErrorLine(), Case.Line);
    }
}

TEST(RunWatch, NothingIsFollowedBeforeARunAndANewRunStartsAfresh)
{
    TRunWatch Watch;
    // Before Started, Ended and Error both return false and the state stays idle.
    EXPECT_FALSE(Watch.Ended());
    EXPECT_FALSE(Watch.Error("NameError", "x", 1));
    EXPECT_EQ(Watch.State(), TState::rsIdle);
    Watch.Started();
    EXPECT_TRUE(Watch.Error("NameError", "x", 1));
    // A second Started clears the earlier error. Ended then returns true once, and false when it
    // is called again.
    Watch.Started();
    EXPECT_EQ(Watch.State(), TState::rsRunning);
    EXPECT_EQ(Watch.ErrorText(), "");
    EXPECT_TRUE(Watch.Ended());
    EXPECT_FALSE(Watch.Ended());
}

} // namespace
