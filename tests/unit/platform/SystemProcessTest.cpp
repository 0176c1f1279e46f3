/*
 * Checks process and thread helpers against what the system reports. The tests cover thread ids
 * and per-thread CPU time, the user id seen by a child started in a PlatformRoles role, and thread
 * names as ThreadNames lists them. They also cover lowering a thread's priority and ending a child
 * process. Promises hold each helper thread in place, so it is read while still alive.
 */
#include "platform/SystemProcess.h"
#include "PlatformRoles.h"
#include "common/ChildProcess.h"
#include "common/ThreadNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <future>
#include <string>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#endif

namespace {

TEST(SystemProcess, ThreadsHaveIdsOfTheirOwn)
{
    const int Here = CurrentThreadId();
    EXPECT_EQ(CurrentThreadId(), Here);
    int There = Here;
    std::thread([&] { There = CurrentThreadId(); }).join();
    EXPECT_NE(There, Here);
    EXPECT_NE(There, 0);
}

// Work done on a thread counts for it alone: a thread that waits meanwhile uses next to nothing.
TEST(SystemProcess, ThreadCpuTimeCountsTheThreadsOwnWork)
{
    const std::int64_t Before = CurrentThreadCpuMicroseconds();
    volatile std::uint64_t Sum = 0;
    std::int64_t Waiter = -1;
    std::thread Other([&] {
        const std::int64_t Start = CurrentThreadCpuMicroseconds();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        Waiter = CurrentThreadCpuMicroseconds() - Start;
    });
    // Spins until this thread alone has used 200000 µs (200 ms) of CPU. The other thread sleeps 50
    // ms meanwhile, and its own count must stay below that.
    while (CurrentThreadCpuMicroseconds() - Before < 200000)
        Sum = Sum + 1;
    Other.join();
    EXPECT_GE(CurrentThreadCpuMicroseconds() - Before, 200000);
    EXPECT_GE(Waiter, 0);
    EXPECT_LT(Waiter, 200000);
}

TEST(SystemProcess, ProcessesOfOneUserHaveOneUserId)
{
    TChildProcess Child(RoleEnvironment("user-id"));
    ASSERT_TRUE(Child.Started());
    EXPECT_EQ(Child.Wait(), 0);
    EXPECT_EQ(Child.Errors(), std::to_string(CurrentUserId()));
}

struct TNameCase {
    const char *Name;
    std::string Given;
    std::string Shown;
};

void PrintTo(const TNameCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class ThreadName : public ::testing::TestWithParam<TNameCase>
{};

TEST_P(ThreadName, IsShownAsGivenUpToFifteenCharacters)
{
    std::promise<void> Named;
    std::promise<void> Done;
    std::thread Thread([&] {
        SetCurrentThreadName(GetParam().Given);
        Named.set_value();
        Done.get_future().wait();
    });
    Named.get_future().wait();
    // The names are taken while the thread is still blocked on Done, so its name must be among
    // them. The thread is released only afterwards.
    const std::vector<std::string> Names = ThreadNames();
    Done.set_value();
    Thread.join();
    EXPECT_NE(std::find(Names.begin(), Names.end(), GetParam().Shown), Names.end());
}

// Names longer than fifteen characters are cut: "TSerialUnit.EventLoop", 21 characters, is shown
// as its first fifteen, "TSerialUnit.Eve".
INSTANTIATE_TEST_SUITE_P(Names, ThreadName,
                         ::testing::Values(TNameCase{"Short", "DebugTools", "DebugTools"},
                                           TNameCase{"Long", "TSerialUnit.EventLoop", "TSerialUnit.Eve"}),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

// The priority the system keeps for a thread, as a niceness would ask for it.
int ThreadPriorityOf(int AThreadId)
{
#ifdef _WIN32
    // On Windows the thread id is opened as a handle only long enough to read its priority level.
    HANDLE Thread = OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(AThreadId));
    const int Priority = GetThreadPriority(Thread);
    CloseHandle(Thread);
    return Priority;
#else
    // getpriority with PRIO_PROCESS is given the thread id itself, so it reads that thread's
    // niceness rather than the whole process's.
    return getpriority(PRIO_PROCESS, static_cast<id_t>(AThreadId));
#endif
}

// A lower priority needs no privilege on any system.
TEST(SystemProcess, ThreadNicenessLowersTheThreadsPriority)
{
    std::promise<int> Id;
    std::promise<void> Done;
    std::thread Thread([&] {
        Id.set_value(CurrentThreadId());
        Done.get_future().wait();
    });
    const int ThreadId = Id.get_future().get();
    // Niceness 10 is expected to read back as THREAD_PRIORITY_LOWEST on Windows and as 10
    // elsewhere.
    const bool Lowered = SetThreadNiceness(ThreadId, 10);
    const int Priority = ThreadPriorityOf(ThreadId);
    // The priority was read before Done releases the thread, so the id still named a live thread.
    Done.set_value();
    Thread.join();
    EXPECT_TRUE(Lowered);
#ifdef _WIN32
    EXPECT_EQ(Priority, THREAD_PRIORITY_LOWEST);
#else
    EXPECT_EQ(Priority, 10);
#endif
}

TEST(SystemProcess, EndProcessEndsAProcessThatWaitsAndNoOther)
{
    TChildProcess Child(RoleEnvironment("wait-input"));
    ASSERT_TRUE(Child.Started());
    // The child blocks reading its input, so it is alive here. Once it has been waited for, a
    // second call on its id must return false, as must calls with 0 and -1.
    EXPECT_TRUE(EndProcess(Child.Id()));
    EXPECT_NE(Child.Wait(), 0);
    EXPECT_FALSE(EndProcess(Child.Id()));
    EXPECT_FALSE(EndProcess(0));
    EXPECT_FALSE(EndProcess(-1));
}

} // namespace
