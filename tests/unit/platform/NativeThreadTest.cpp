/*
 * Exercises TNativeThread through Start, IsCurrent, Join and Detach. Each test hands Start a plain
 * function and a void pointer to shared test state. Start returns 0 on success, and the test then
 * either joins the thread or detaches it.
 */
#include "platform/NativeThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <future>

namespace {

struct TRun {
    TNativeThread *Thread = nullptr;
    std::atomic<bool> RanAsItself{false};
    std::atomic<bool> Finished{false};
};

void RunAndTell(void *ARun)
{
    auto *Run = static_cast<TRun *>(ARun);
    // This is asked from inside the started thread, so true means the procedure ran on the thread
    // the object stands for.
    Run->RanAsItself = Run->Thread->IsCurrent();
    Run->Finished = true;
}

TEST(NativeThread, RunsTheProcedureOnItselfAndJoinWaitsForIt)
{
    TNativeThread Thread;
    TRun Run;
    Run.Thread = &Thread;
    ASSERT_EQ(Thread.Start(0, &RunAndTell, &Run), 0);
    EXPECT_FALSE(Thread.IsCurrent());
    Thread.Join();
    EXPECT_TRUE(Run.Finished);
    EXPECT_TRUE(Run.RanAsItself);
    // A second Join after the thread has ended must return without blocking or failing.
    Thread.Join();
}

// Uses six mebibytes of its stack, more than any system's usual thread stack.
void UseDeepStack(void *ADone)
{
    constexpr std::size_t Size = std::size_t{6} << 20;
    volatile char Block[Size];
    std::memset(const_cast<char *>(Block), 1, Size);
    // memset set every byte to 1, so reading back the first and last bytes gives 1 + 1 = 2.
    static_cast<std::promise<int> *>(ADone)->set_value(Block[Size - 1] + Block[0]);
}

TEST(NativeThread, StackHoldsAtLeastTheSizeAsked)
{
    TNativeThread Thread;
    std::promise<int> Done;
    // Asks for 8 << 20 bytes (8 MiB), so the 6 MiB block fits only if Start honours the size
    // requested.
    ASSERT_EQ(Thread.Start(std::size_t{8} << 20, &UseDeepStack, &Done), 0);
    EXPECT_EQ(Done.get_future().get(), 2);
    Thread.Join();
}

void WaitThenTell(void *AGate)
{
    auto *Gate = static_cast<std::pair<std::promise<void>, std::promise<void>> *>(AGate);
    Gate->first.get_future().wait();
    Gate->second.set_value();
}

TEST(NativeThread, ALetGoThreadRunsOnWithoutItsObject)
{
    std::pair<std::promise<void>, std::promise<void>> Gate;
    {
        TNativeThread Thread;
        ASSERT_EQ(Thread.Start(0, &WaitThenTell, &Gate), 0);
        Thread.Detach();
    }
    // The gate opens only after the object is destroyed, so the thread can finish only if Detach
    // let it run on.
    Gate.first.set_value();
    EXPECT_EQ(Gate.second.get_future().wait_for(std::chrono::minutes(1)), std::future_status::ready);
}

} // namespace
