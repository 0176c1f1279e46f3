#include "board/StopEscalation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using TStep = TStopEscalation::TStep;

const char *StepName(TStep AStep)
{
    switch (AStep) {
    case TStep::Waiting:
        return "waiting";
    case TStep::InterruptAgain:
        return "again";
    case TStep::SoftReset:
        return "soft";
    case TStep::HardReset:
        return "hard";
    case TStep::Stopped:
        return "stopped";
    case TStep::GaveUp:
        return "gave up";
    }
    return "?";
}

struct TEscalationCase {
    const char *Name;
    // Whether the port can pull the reset line.
    bool Moved;
    // When the prompt comes back, in ms after Start; -1 never.
    long long PromptAt;
    // The steps taken, with when they were taken.
    std::vector<std::pair<long long, std::string>> Steps;
};

void PrintTo(const TEscalationCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class StopEscalationSteps : public ::testing::TestWithParam<TEscalationCase>
{};

} // namespace

// The escalation is asked every 10 ms, as the link asks it, for a minute.
TEST_P(StopEscalationSteps, GoesOnUntilThePromptIsBack)
{
    const TEscalationCase &Case = GetParam();
    TStopEscalation Escalation;
    Escalation.Start(0);
    std::vector<std::pair<long long, std::string>> Steps;
    for (long long Now = 0; Now <= 60000 && Escalation.Active(); Now += 10) {
        const TStep Step = Escalation.Next(Now, Case.PromptAt >= 0 && Now >= Case.PromptAt);
        if (Step == TStep::HardReset)
            Escalation.HardResetTried(Now, Case.Moved);
        if (Step != TStep::Waiting)
            Steps.emplace_back(Now, StepName(Step));
    }
    EXPECT_EQ(Steps, Case.Steps);
    EXPECT_FALSE(Escalation.Active());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StopEscalationSteps,
    ::testing::Values(
        TEscalationCase{"FirstCtrlCEnough", true, 300, {{300, "stopped"}}},
        TEscalationCase{"SecondCtrlC", true, 1600, {{1500, "again"}, {1600, "stopped"}}},
        TEscalationCase{"SoftReset", true, 3200, {{1500, "again"}, {3000, "soft"}, {3200, "stopped"}}},
        TEscalationCase{"HardReset", true, 5000, {{1500, "again"}, {3000, "soft"}, {4500, "hard"}, {5000, "stopped"}}},
        TEscalationCase{"NeverBack", true, -1, {{1500, "again"}, {3000, "soft"}, {4500, "hard"}, {10500, "gave up"}}},
        // Without a reset line the student has longer to press EN.
        TEscalationCase{
            "ButtonPressedLate", false, 20000, {{1500, "again"}, {3000, "soft"}, {4500, "hard"}, {20000, "stopped"}}},
        TEscalationCase{
            "ButtonNeverPressed", false, -1, {{1500, "again"}, {3000, "soft"}, {4500, "hard"}, {34500, "gave up"}}}),
    [](const ::testing::TestParamInfo<TEscalationCase> &AInfo) { return std::string(AInfo.param.Name); });

// Ctrl-C goes out every 10 ms while the board starts after the hard reset, and not before.
TEST(StopEscalation, InterruptsOnlyWhileTheBoardStarts)
{
    TStopEscalation Escalation;
    Escalation.Start(0);
    int Before = 0;
    int During = 0;
    for (long long Now = 0; Now < 5000; Now += 5) {
        const TStep Step = Escalation.Next(Now, false);
        if (Step == TStep::HardReset)
            Escalation.HardResetTried(Now, true);
        if (Escalation.InterruptDue(Now))
            ++(Step == TStep::HardReset || Now > 4500 ? During : Before);
    }
    EXPECT_EQ(Before, 0);
    EXPECT_EQ(During, 50);
    EXPECT_EQ(Escalation.Next(5000, true), TStep::Stopped);
    EXPECT_FALSE(Escalation.InterruptDue(5010));
}
