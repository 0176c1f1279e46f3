/*
 * Tests that a TSerialLock, once locked, stays locked until the board's input shows it has
 * answered or until its time-out passes on a clock the test moves by hand. A carriage return, the
 * run-line echo, a ">>> " or "... " prompt or a trailing ellipsis opens it, even when split over
 * chunks. A bare line feed, a broken or partial prompt, or mixed marks keeps it locked. A clock
 * that steps backwards also opens it.
 */
#include "board/SerialLock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A clock the test moves by hand, so time-outs are checked without waiting.
struct TManualClock {
    // Tests move time relative to this start, and one steps it back to mimic a wrapped tick
    // counter.
    double Now = 1000;
    TSerialLock::TTickSource Source()
    {
        // The lambda captures this, so each test declares the clock before the lock that keeps the
        // source.
        return [this] { return Now; };
    }
};

struct TInputCase {
    const char *Name;
    std::vector<std::string> Chunks;
    bool LockedAfter;
};

void PrintTo(const TInputCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class SerialLockInput : public ::testing::TestWithParam<TInputCase>
{};

// Time never moves here, so the 500 ms time-out plays no part: a case expecting false was opened
// by its chunks alone.
TEST_P(SerialLockInput, OpensOnlyOnTheBoardsAnswer)
{
    TManualClock Clock;
    TSerialLock Lock(500, Clock.Source());
    Lock.Lock();
    ASSERT_TRUE(Lock.IsLocked());
    for (const std::string &Chunk : GetParam().Chunks)
        Lock.Input(Chunk);
    EXPECT_EQ(Lock.IsLocked(), GetParam().LockedAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Chunks, SerialLockInput,
    ::testing::Values(TInputCase{"CarriageReturn", {"print(1)\r"}, false},
                      TInputCase{"RunLineEcho", {"exec(_codes_)"}, false}, TInputCase{"LineFeedAlone", {"abc\n"}, true},
                      TInputCase{"PromptInOneChunk", {">>> "}, false},
                      TInputCase{"PromptAcrossChunks", {">", ">> "}, false},
                      TInputCase{"PromptBroken", {">", "x", ">>"}, true}, TInputCase{"TwoAnglesOnly", {">>"}, true},
                      TInputCase{"ContinuationPrompt", {"... "}, false},
                      TInputCase{"Ellipsis", {"wait", "ing..", "."}, false}, TInputCase{"MixedMarks", {">.>"}, true},
                      TInputCase{"DotsThenAngles", {"..>>"}, true}, TInputCase{"NoAnswer", {}, true}),
    [](const ::testing::TestParamInfo<TInputCase> &AInfo) { return AInfo.param.Name; });

TEST(SerialLock, IsOpenWhenCreated)
{
    TManualClock Clock;
    TSerialLock Lock(500, Clock.Source());
    EXPECT_FALSE(Lock.IsLocked());
}

// Locked at 1000, the lock still holds at 1499 and opens at 1500, so reaching exactly 500 ms
// counts as timed out.
TEST(SerialLock, TimeOutOpensTheLock)
{
    TManualClock Clock;
    TSerialLock Lock(500, Clock.Source());
    Lock.Lock();
    Clock.Now += 499;
    EXPECT_TRUE(Lock.IsLocked());
    Clock.Now += 1;
    EXPECT_FALSE(Lock.IsLocked());
}

// A tick below the one taken at Lock gives a negative elapsed time, which opens the lock instead
// of waiting.
TEST(SerialLock, WrappedTickCounterOpensTheLock)
{
    TManualClock Clock;
    TSerialLock Lock(500, Clock.Source());
    Lock.Lock();
    Clock.Now -= 1;
    EXPECT_FALSE(Lock.IsLocked());
}

// ">>" then "\r" opens the lock; after relocking, a single ">" must not complete ">>>" with the
// old pair.
TEST(SerialLock, RecogniserStateSurvivesALineEnd)
{
    TManualClock Clock;
    TSerialLock Lock(500, Clock.Source());
    Lock.Lock();
    Lock.Input(">>");
    Lock.Input("\r");
    Lock.Lock();
    Lock.Input(">");
    EXPECT_TRUE(Lock.IsLocked()) << "a line end resets the prompt recogniser";
}

} // namespace
