#include "board/ResetPulse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Records every move of the lines and every hold; a port without lines refuses the first.
class TRecordingLines : public TModemLines
{
public:
    explicit TRecordingLines(bool AHasLines) : FHasLines(AHasLines) {}

    bool SetDtr(bool AAsserted) override { return Record(std::string("DTR ") + (AAsserted ? "on" : "off")); }
    bool SetRts(bool AAsserted) override { return Record(std::string("RTS ") + (AAsserted ? "on" : "off")); }
    void Hold(int AMs) override { Moves.push_back("hold " + std::to_string(AMs)); }

    std::vector<std::string> Moves;

private:
    bool Record(const std::string &AMove)
    {
        if (FHasLines)
            Moves.push_back(AMove);
        return FHasLines;
    }

    bool FHasLines;
};

} // namespace

// EN is held low with BOOT high, so the chip starts from flash; DTR follows every RTS change;
// both lines end raised, as the connection keeps them.
TEST(ResetPulse, PullsEnLowWithBootHighThenRaisesBothLines)
{
    TRecordingLines Lines(true);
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
    TRecordingLines Lines(false);
    EXPECT_FALSE(TResetPulse::Run(Lines));
    EXPECT_TRUE(Lines.Moves.empty());
}
