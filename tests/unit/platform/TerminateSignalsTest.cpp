#include "platform/TerminateSignals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <future>
#include <memory>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

using namespace std::chrono_literals;

// Records on which thread each request came.
class TRequests
{
public:
    std::function<void()> Callback()
    {
        return [this] {
            if (FCount++ == 0)
                FFirst.set_value(std::this_thread::get_id());
        };
    }
    // The thread of the first request, once it has come.
    std::thread::id First() { return FFirstSeen.get(); }
    bool Came() { return FFirstSeen.wait_for(1min) == std::future_status::ready; }
    int Count() const { return FCount; }

private:
    std::atomic<int> FCount{0};
    std::promise<std::thread::id> FFirst;
    std::shared_future<std::thread::id> FFirstSeen = FFirst.get_future().share();
};

#ifdef _WIN32

// The system calls the console's handler on a thread of its own; the tests play the system.
void Request(unsigned long AEvent)
{
    std::thread([AEvent] { TTerminateSignals::OnConsoleControl(AEvent); }).join();
}

class ConsoleEvent : public ::testing::TestWithParam<unsigned long>
{};

TEST_P(ConsoleEvent, IsHandledAndCallsTheRoute)
{
    TRequests Requests;
    TTerminateSignals Route(Requests.Callback());
    std::future<bool> Answer =
        std::async(std::launch::async, [] { return TTerminateSignals::OnConsoleControl(GetParam()); });
    ASSERT_TRUE(Requests.Came());
    EXPECT_NE(Requests.First(), std::this_thread::get_id());
    EXPECT_EQ(Answer.wait_for(1min), std::future_status::ready);
    EXPECT_TRUE(Answer.get());
}

INSTANTIATE_TEST_SUITE_P(Events, ConsoleEvent, ::testing::Values(CTRL_C_EVENT, CTRL_BREAK_EVENT));

// The system ends the process once the handler returns: that waits until the program has closed
// in order, which the route's end shows.
TEST(TerminateSignals, ACloseIsAnsweredOnlyOnceTheRouteIsGone)
{
    TRequests Requests;
    auto Route = std::make_unique<TTerminateSignals>(Requests.Callback());
    std::future<bool> Answer =
        std::async(std::launch::async, [] { return TTerminateSignals::OnConsoleControl(CTRL_CLOSE_EVENT); });
    ASSERT_TRUE(Requests.Came());
    EXPECT_EQ(Answer.wait_for(200ms), std::future_status::timeout);
    Route.reset();
    EXPECT_TRUE(Answer.get());
}

TEST(TerminateSignals, EventsWithoutARouteOrOfOtherKindsAreLeftToTheSystem)
{
    EXPECT_FALSE(TTerminateSignals::OnConsoleControl(CTRL_C_EVENT));
    TRequests Requests;
    TTerminateSignals Route(Requests.Callback());
    EXPECT_FALSE(TTerminateSignals::OnConsoleControl(77));
    EXPECT_EQ(Requests.Count(), 0);
}

#else

void Request(int ASignal)
{
    std::raise(ASignal);
}

class TerminateSignal : public ::testing::TestWithParam<int>
{};

TEST_P(TerminateSignal, CallsTheRouteOnAnotherThread)
{
    TRequests Requests;
    TTerminateSignals Route(Requests.Callback());
    Request(GetParam());
    ASSERT_TRUE(Requests.Came());
    EXPECT_NE(Requests.First(), std::this_thread::get_id());
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminateSignal, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto &AInfo) { return AInfo.param == SIGTERM ? "Term" : "Int"; });

#endif

// A route that is gone is never called again; the one that lives now is.
TEST(TerminateSignals, OnlyTheLivingRouteIsCalled)
{
    TRequests Gone;
    {
        const TTerminateSignals Route(Gone.Callback());
    }
    TRequests Living;
    const TTerminateSignals Route(Living.Callback());
#ifdef _WIN32
    Request(CTRL_C_EVENT);
#else
    Request(SIGTERM);
#endif
    ASSERT_TRUE(Living.Came());
    EXPECT_EQ(Gone.Count(), 0);
}

} // namespace
