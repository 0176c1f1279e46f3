/*
 * Tests the thread registry. Registered threads take the default priority whenever it changes, and
 * unregistered ones keep their own. The fixture starts one registered worker per test and resets
 * the default to normal before and after, so no test inherits a raised priority.
 */
#include "support/SimpleThread.h"
#include "support/ZunaLibBase.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <optional>

namespace {

// Keeps a registered worker asleep for the test and puts the default priority back afterwards.
class ThreadRegistry : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Runs before the worker starts, so the worker begins at normal priority whatever an
        // earlier test left behind.
        SetThreadsPriority(ThreadPriorityNormal);
        FWorker = StartWorker();
    }

    void TearDown() override { SetThreadsPriority(ThreadPriorityNormal); }

    // The worker is registered once started, as the tests below check. It loops until it is
    // terminated, so its handle stays in use for the whole test.
    static std::unique_ptr<TSimpleThread> StartWorker()
    {
        return std::make_unique<TSimpleThread>("Registered", TSimpleThreadEvent([](TSimpleThread *AThread) {
                                                   while (!AThread->Terminated())
                                                       AThread->SleepTight();
                                               }));
    }

    std::unique_ptr<TSimpleThread> FWorker;
};

// SetElsewhere, when present, is a priority set directly on the worker before the new default is
// applied. Expected is the worker's priority afterwards.
struct TPriorityCase {
    const char *Name;
    bool Unregister;
    std::optional<int> SetElsewhere;
    int NewDefault;
    int Expected;
};

void PrintTo(const TPriorityCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class ThreadRegistrySweep : public ThreadRegistry, public ::testing::WithParamInterface<TPriorityCase>
{};

TEST_P(ThreadRegistrySweep, SetsTheDefaultOnRegisteredThreadsOnly)
{
    const TPriorityCase &Case = GetParam();
    const TThreadHandle Handle = FWorker->Handle();
    EXPECT_EQ(GetThreadPriorityOf(Handle), ThreadPriorityNormal);
    if (Case.Unregister)
        UnregisterThreadHandle(Handle);
    if (Case.SetElsewhere)
        SetThreadPriorityOf(Handle, *Case.SetElsewhere);
    SetThreadsPriority(Case.NewDefault);
    EXPECT_EQ(ThreadsPriority(), Case.NewDefault);
    EXPECT_EQ(GetThreadPriorityOf(Handle), Case.Expected);
}

// Setting normal again when normal is already the default leaves a directly set time-critical
// priority in place. A real change of default overrides that priority on a registered thread, but
// not on an unregistered one.
INSTANTIATE_TEST_SUITE_P(Cases, ThreadRegistrySweep,
                         ::testing::Values(TPriorityCase{"RegisteredFollowsNewDefault", false, std::nullopt,
                                                         ThreadPriorityHighest, ThreadPriorityHighest},
                                           TPriorityCase{"SameDefaultChangesNothing", false, ThreadPriorityTimeCritical,
                                                         ThreadPriorityNormal, ThreadPriorityTimeCritical},
                                           TPriorityCase{"SetElsewhereFollowsNewDefault", false,
                                                         ThreadPriorityTimeCritical, ThreadPriorityHighest,
                                                         ThreadPriorityHighest},
                                           TPriorityCase{"UnregisteredIsLeftAlone", true, std::nullopt,
                                                         ThreadPriorityHighest, ThreadPriorityNormal},
                                           TPriorityCase{"UnregisteredKeepsItsOwn", true, ThreadPriorityTimeCritical,
                                                         ThreadPriorityHighest, ThreadPriorityTimeCritical}),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

TEST_F(ThreadRegistry, ThreadStartedAfterARaiseStartsAtTheNewDefault)
{
    SetThreadsPriority(ThreadPriorityHighest);
    EXPECT_EQ(GetThreadPriorityOf(FWorker->Handle()), ThreadPriorityHighest);
    const std::unique_ptr<TSimpleThread> Later = StartWorker();
    EXPECT_TRUE(IsThreadHandleRegistered(Later->Handle()));
    EXPECT_EQ(GetThreadPriorityOf(Later->Handle()), ThreadPriorityHighest);
}

TEST_F(ThreadRegistry, EndedThreadLeavesTheRegistry)
{
    const TThreadHandle Handle = FWorker->Handle();
    EXPECT_TRUE(IsThreadHandleRegistered(Handle));
    // Destroying the worker ends it, and its handle is then expected to be gone from the registry.
    FWorker.reset();
    EXPECT_FALSE(IsThreadHandleRegistered(Handle));
}

TEST_F(ThreadRegistry, UnregisterRemovesOnlyTheFirstOccurrence)
{
    const TThreadHandle Handle = CurrentThreadHandle();
    // The registry keeps one entry per registration, so the first unregister leaves the handle
    // registered and only the second removes it.
    RegisterThreadHandle(Handle);
    RegisterThreadHandle(Handle);
    UnregisterThreadHandle(Handle);
    EXPECT_TRUE(IsThreadHandleRegistered(Handle));
    UnregisterThreadHandle(Handle);
    EXPECT_FALSE(IsThreadHandleRegistered(Handle));
    ReleaseThreadHandle(Handle);
}

} // namespace
