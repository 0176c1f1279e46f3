#include <gtest/gtest.h>

#include "blocks/RunWatch.h"

namespace {

using TState = TRunWatch::TState;

// One step of a run: board output, an error report or a stop the student asked for.
struct TStep
{
    enum { Output, Error, Stop } Kind;
    std::string Text = "";
    int Line = 0;
};

TEST(RunWatch, TheStateFollowsTheRunToItsEnd)
{
    const struct
    {
        const char *Name;
        std::vector<TStep> Steps;
        TState State;
        std::string ErrorText;
        int Line;
    } Cases[] = {
        {"output without the prompt", {{TStep::Output, "1\r\n2\r\n"}}, TState::rsRunning, "", 0},
        {"the prompt after the output", {{TStep::Output, "1\r\n>>> "}}, TState::rsDone, "", 0},
        {"the prompt in pieces", {{TStep::Output, "done\r\n>"}, {TStep::Output, ">"}, {TStep::Output, "> "}}, TState::rsDone, "", 0},
        {"the prompt's look inside a line", {{TStep::Output, "a >>> b"}}, TState::rsRunning, "", 0},
        {"a question of input()", {{TStep::Output, "name? "}}, TState::rsRunning, "", 0},
        {"an error, then the prompt", {{TStep::Error, "ZeroDivisionError", 2}, {TStep::Output, "\r\n>>> "}}, TState::rsFailed, "ZeroDivisionError: divide by zero", 2},
        {"the prompt, then the error", {{TStep::Output, "\r\n>>> "}, {TStep::Error, "ZeroDivisionError", 2}}, TState::rsFailed, "ZeroDivisionError: divide by zero", 2},
        {"a stop, then the prompt", {{TStep::Stop}, {TStep::Output, "\r\n>>> "}}, TState::rsStopped, "", 0},
        {"a stop reported by the board", {{TStep::Error, "KeyboardInterrupt"}}, TState::rsStopped, "", 0},
        {"the stop's error after the prompt", {{TStep::Stop}, {TStep::Output, ">>> "}, {TStep::Error, "KeyboardInterrupt"}}, TState::rsStopped, "", 0},
    };
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TRunWatch Watch;
        Watch.Started();
        for (const TStep &Step : Case.Steps) {
            if (Step.Kind == TStep::Output)
                Watch.Output(Step.Text);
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
    EXPECT_FALSE(Watch.Output(">>> "));
    EXPECT_FALSE(Watch.Error("NameError", "x", 1));
    EXPECT_EQ(Watch.State(), TState::rsIdle);
    Watch.Started();
    EXPECT_TRUE(Watch.Error("NameError", "x", 1));
    Watch.Started();
    EXPECT_EQ(Watch.State(), TState::rsRunning);
    EXPECT_EQ(Watch.ErrorText(), "");
    EXPECT_TRUE(Watch.Output(">>> "));
    EXPECT_FALSE(Watch.Output(">>> "));
}

} // namespace
