#include "board/ResetPulse.h"
#include "common/RecordingModemLines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// EN is held low with BOOT high, so the chip starts from flash; DTR follows every RTS change;
// both lines end raised, as the connection keeps them.
TEST(ResetPulse, PullsEnLowWithBootHighThenRaisesBothLines)
{
    TRecordingModemLines Lines(true);
    EXPECT_TRUE(TResetPulse::Run(Lines));
    const std::vector<std::string> Expected{"DTR off", "RTS on", "DTR off", "hold 100", "RTS off",
                                            "DTR off", "DTR on", "RTS on",  "DTR on"};
    EXPECT_EQ(Lines.Moves, Expected);
    // RTS is never asserted alone once the chip runs again, which would hold it in reset.
    const auto Released = std::find(Lines.Moves.begin(), Lines.Moves.end(), "RTS off");
    const auto Raised = std::find(Released, Lines.Moves.end(), "RTS on");
    EXPECT_LT(std::find(Released, Lines.Moves.end(), "DTR on"), Raised);
}

TEST(ResetPulse, APortWithoutLinesIsToldAndNothingMoves)
{
    TRecordingModemLines Lines(false);
    EXPECT_FALSE(TResetPulse::Run(Lines));
    EXPECT_TRUE(Lines.Moves.empty());
}
