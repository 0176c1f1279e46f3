/*
 * Tests TSimpleThread. It checks that a wake-up signal is kept for one Sleep, how Terminate and
 * TerminateNow differ in where OnTerminated runs and whether the closing trace is written, and
 * that errors thrown by the body reach OnError and the debug trace in a fixed order. It also
 * checks that FreeOnTerminate makes the object destroy itself, and how the event-callback and
 * procedure-closure constructors differ in thread registration and tracing. Debug output is
 * captured by TDebugCapture so that exact lines can be compared.
 */
#include "support/SimpleThread.h"
#include "common/DebugCapture.h"
#include "support/DebugTools.h"
#include "support/ZunaLibBase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A thread without a body ends at once; its event is still there for Sleep and WakeUp.
TEST(SimpleThreadWakeUp, SignalIsKeptForExactlyOneSleep)
{
    TSimpleThread Thread("Idle");
    // Sleep(0) returns false when no wake-up is pending.
    EXPECT_FALSE(Thread.Sleep(0));
    Thread.WakeUp();
    EXPECT_TRUE(Thread.Sleep(0));
    EXPECT_FALSE(Thread.Sleep(0));
    // Two wake-ups before a sleep count as one: only a single Sleep afterwards returns true.
    Thread.WakeUp();
    Thread.WakeUp();
    EXPECT_TRUE(Thread.Sleep(0));
    EXPECT_FALSE(Thread.Sleep(0));
}

TEST(SimpleThreadWakeUp, SleepsReturnAtOnceAfterTerminate)
{
    TSimpleThread Thread("Idle");
    Thread.Terminate();
    EXPECT_TRUE(Thread.Terminated());
    // Once terminated, even a 60-second Sleep returns false at once, and SleepTight returns too.
    // Otherwise this test would hang.
    EXPECT_FALSE(Thread.Sleep(60000));
    Thread.SleepTight();
    EXPECT_FALSE(Thread.Sleep(0));
}

TEST(SimpleThreadWakeUp, WakeUpEndsATightSleepOnTheWorker)
{
    std::promise<bool> Woken;
    // The WakeUp at 674 may arrive before the body reaches SleepTight. The kept signal shown by
    // the first test makes either order work, and Terminated being false shows that WakeUp, not
    // termination, ended the sleep.
    TSimpleThread Thread("Sleeper", [&](TSimpleThread *AThread) {
        AThread->SleepTight();
        Woken.set_value(AThread->Terminated());
    });
    Thread.WakeUp();
    EXPECT_FALSE(Woken.get_future().get());
}

TEST(SimpleThreadStop, TerminateEndsALoopingBodyAndRunsTheClosingSteps)
{
    TDebugCapture Capture;
    std::vector<TSimpleThread *> Terminated;
    {
        // The loop only exits once Terminated is true. Leaving the inner block destroys Thread,
        // after which OnTerminated must have run exactly once and the closing trace must be
        // written.
        TSimpleThread Thread("Looper", TSimpleThreadEvent([&](TSimpleThread *AThread) {
                                 while (!AThread->Terminated())
                                     AThread->SleepTight();
                             }));
        Thread.SetOnTerminated(TSimpleThreadEvent([&](TSimpleThread *AThread) { Terminated.push_back(AThread); }));
        Thread.Terminate();
    }
    EXPECT_EQ(Terminated.size(), 1u);
    EXPECT_TRUE(Capture.Contains("[Zuna] TSimpleThread - Terminated (Looper)"));
}

struct TErrorCase {
    const char *Name;
    std::function<void()> Fail;
    const char *Message;
};

void PrintTo(const TErrorCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class SimpleThreadError : public ::testing::TestWithParam<TErrorCase>
{};

TEST_P(SimpleThreadError, IsReportedThenTracedThenTheThreadEnds)
{
    const TErrorCase &Case = GetParam();
    TDebugCapture Capture;
    std::vector<std::pair<TSimpleThread *, std::string>> Errors;
    std::promise<void> Ready;
    std::promise<void> Ended;
    // The body waits on Ready so that OnError and OnTerminated are attached before Fail throws.
    // Without it the error could be raised before any handler is set.
    auto Thread = std::make_unique<TSimpleThread>(Case.Name, TSimpleThreadEvent([&](TSimpleThread *) {
                                                      Ready.get_future().wait();
                                                      Case.Fail();
                                                  }));
    Thread->SetOnError([&](TSimpleThread *AThread, const std::string &AMessage) {
        Errors.emplace_back(AThread, AMessage);
        DebugOutput("OnError seen");
    });
    Thread->SetOnTerminated(TSimpleThreadEvent([&](TSimpleThread *) { Ended.set_value(); }));
    Ready.set_value();
    Ended.get_future().wait();

    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Errors[0].first, Thread.get());
    EXPECT_EQ(Errors[0].second, Case.Message);
    // The capture is compared only after the thread object is destroyed. The expected order puts
    // the OnError handler's line before the trace of the message, and the Terminated trace last.
    Thread.reset();
    const std::vector<std::string> Expected = {
        "[Zuna] OnError seen",
        "[Zuna] TSimpleThread.do_Execute(" + std::string(Case.Name) + ") - " + Case.Message,
        "[Zuna] TSimpleThread - Terminated (" + std::string(Case.Name) + ")",
    };
    EXPECT_EQ(Capture.Lines(), Expected);
}

INSTANTIATE_TEST_SUITE_P(Bodies, SimpleThreadError,
                         ::testing::Values(TErrorCase{"TSerial", [] { throw std::runtime_error("Port is gone"); },
                                                      "Port is gone"},
                                           TErrorCase{"Odd", [] { throw 42; }, "unknown error"}),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

TEST(SimpleThreadStop, TerminateNowCallsOnTerminatedOnTheCallerOnceAndSkipsTheClosingSteps)
{
    TDebugCapture Capture;
    std::mutex Lock;
    // CalledOn is guarded by Lock because OnTerminated is recorded from whichever thread runs it.
    std::vector<TThreadHandle> CalledOn;
    std::promise<void> Running;
    std::atomic<bool> BodyLeft{false};
    TThreadHandle Worker = 0;
    {
        TSimpleThread Thread("Killed", TSimpleThreadEvent([&](TSimpleThread *AThread) {
                                 Running.set_value();
                                 while (!AThread->Terminated())
                                     AThread->SleepTight();
                                 BodyLeft = true;
                             }));
        Worker = Thread.Handle();
        Thread.SetOnTerminated(TSimpleThreadEvent([&](TSimpleThread *) {
            std::lock_guard<std::mutex> Guard(Lock);
            CalledOn.push_back(CurrentThreadHandle());
        }));
        Running.get_future().wait();
        EXPECT_TRUE(IsThreadHandleRegistered(Worker));
        // TerminateNow unregisters the worker's handle at once and calls OnTerminated on the
        // calling thread. The second call at 770 adds no further call, and no Terminated trace is
        // written. The body still reaches its end, as BodyLeft shows after the block.
        Thread.TerminateNow();
        EXPECT_TRUE(Thread.Terminated());
        EXPECT_FALSE(IsThreadHandleRegistered(Worker));
        Thread.TerminateNow();
    }
    EXPECT_TRUE(BodyLeft);
    ASSERT_EQ(CalledOn.size(), 1u);
    EXPECT_EQ(CalledOn[0], CurrentThreadHandle());
    EXPECT_FALSE(Capture.Contains("Terminated (Killed)"));
}

TEST(SimpleThreadStop, TerminateNowAfterTerminateLeavesTheNormalEnd)
{
    TDebugCapture Capture;
    std::vector<TThreadHandle> CalledOn;
    {
        std::promise<void> Running;
        TSimpleThread Thread("Stopping", TSimpleThreadEvent([&](TSimpleThread *AThread) {
                                 Running.set_value();
                                 while (!AThread->Terminated())
                                     AThread->SleepTight();
                             }));
        Thread.SetOnTerminated(TSimpleThreadEvent([&](TSimpleThread *) { CalledOn.push_back(CurrentThreadHandle()); }));
        Running.get_future().wait();
        // When Terminate comes first, the later TerminateNow leaves the normal ending in place:
        // OnTerminated runs once, on the worker rather than the caller, and the closing trace
        // appears.
        Thread.Terminate();
        Thread.TerminateNow();
    }
    ASSERT_EQ(CalledOn.size(), 1u);
    EXPECT_NE(CalledOn[0], CurrentThreadHandle());
    EXPECT_TRUE(Capture.Contains("[Zuna] TSimpleThread - Terminated (Stopping)"));
}

// Records its own destruction, so that a thread freeing itself can be seen doing it.
class TRecordingThread : public TSimpleThread
{
public:
    // Only a reference to the promise is kept, so the promise must outlive the thread. The
    // destructor reports Name so that the test can tell the thread was destroyed.
    TRecordingThread(TSimpleThreadEvent ABody, std::promise<std::string> &ADestroyed)
        : TSimpleThread("SelfFreeing", std::move(ABody)), FDestroyed(ADestroyed)
    {}
    ~TRecordingThread() override { FDestroyed.set_value(Name()); }

private:
    std::promise<std::string> &FDestroyed;
};

TEST(SimpleThreadStop, FreeOnTerminateDestroysTheObjectOnItsOwnThread)
{
    std::promise<void> Go;
    std::promise<std::string> Destroyed;
    // The test never deletes this object. SetFreeOnTerminate at 818 makes the thread delete itself
    // once its body returns, and the body cannot return before Go is set.
    auto *Thread =
        new TRecordingThread(TSimpleThreadEvent([&](TSimpleThread *) { Go.get_future().wait(); }), Destroyed);
    Thread->SetFreeOnTerminate(true);
    Go.set_value();
    EXPECT_EQ(Destroyed.get_future().get(), "SelfFreeing");
}

struct TFormCase {
    const char *Form;
    bool Closure;
    bool Registered;
    bool Traced;
};

void PrintTo(const TFormCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Form;
}

class SimpleThreadForm : public ::testing::TestWithParam<TFormCase>
{};

TEST_P(SimpleThreadForm, RegistryAndTraceFollowTheForm)
{
    const TFormCase &Case = GetParam();
    TDebugCapture Capture;
    const std::string Name = std::string("Form") + Case.Form;
    std::atomic<bool> SeenRegistered{false};
    std::atomic<bool> Ran{false};
    const auto Body = [&](TSimpleThread *AThread) {
        // Registration is checked from inside the body, on the worker thread itself.
        SeenRegistered = IsThreadHandleRegistered(CurrentThreadHandle());
        Ran = AThread->Name() == Name;
    };
    {
        // The closure form takes a TSimpleThreadProcedure. The callback form passes a stack size
        // of 1 << 20 bytes (1 MiB) with a TSimpleThreadEvent. Per the table at 860, only the
        // callback form is registered and writes the Terminated trace.
        std::unique_ptr<TSimpleThread> Thread =
            Case.Closure ? std::make_unique<TSimpleThread>(Name, TSimpleThreadProcedure(Body))
                         : std::make_unique<TSimpleThread>(Name, std::size_t{1 << 20}, TSimpleThreadEvent(Body));
        // ThreadID is already nonzero straight after construction.
        EXPECT_NE(Thread->ThreadID(), 0u);
    }
    EXPECT_TRUE(Ran);
    EXPECT_EQ(SeenRegistered.load(), Case.Registered);
    EXPECT_EQ(Capture.Contains("Terminated (" + Name + ")"), Case.Traced);
}

INSTANTIATE_TEST_SUITE_P(Forms, SimpleThreadForm,
                         ::testing::Values(TFormCase{"Callback", false, true, true},
                                           TFormCase{"Closure", true, false, false}),
                         [](const auto &AInfo) { return std::string(AInfo.param.Form); });

} // namespace
