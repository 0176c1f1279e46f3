#pragma once

#include "platform/NativeThread.h"
#include "support/AutoResetEvent.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>

class TSimpleThread;

// A body bound to an object's method (the callback form), kept apart from closures so that
// the constructors can tell the two forms apart.
class TSimpleThreadEvent
{
public:
    TSimpleThreadEvent() = default;
    explicit TSimpleThreadEvent(std::function<void(TSimpleThread *)> AFunction) : FFunction(std::move(AFunction)) {}
    template <class TObject>
    TSimpleThreadEvent(TObject *AObject, void (TObject::*AMethod)(TSimpleThread *))
        : FFunction([AObject, AMethod](TSimpleThread *AThread) { (AObject->*AMethod)(AThread); })
    {}

    explicit operator bool() const { return static_cast<bool>(FFunction); }
    void operator()(TSimpleThread *AThread) const { FFunction(AThread); }

private:
    std::function<void(TSimpleThread *)> FFunction;
};

using TSimpleThreadProcedure = std::function<void(TSimpleThread *)>;
using TSimpleThreadErrorEvent = std::function<void(TSimpleThread *, const std::string &)>;

// A named worker thread, running from construction, that sleeps on its own wake-up event so
// that a stop request or a wake-up cuts any wait short.
//
// Destroying the object ends its thread cooperatively: it asks the body to stop and waits for
// it to leave, because the body reaches the object through its parameter. Objects with
// FreeOnTerminate set are destroyed by their own thread when the body has ended.
class TSimpleThread
{
public:
    TSimpleThread();
    explicit TSimpleThread(const std::string &AName);
    TSimpleThread(const std::string &AName, TSimpleThreadEvent AEventHandle);
    TSimpleThread(const std::string &AName, std::size_t AStackSize);
    TSimpleThread(const std::string &AName, std::size_t AStackSize, TSimpleThreadEvent AEventHandle);
    TSimpleThread(const std::string &AName, TSimpleThreadProcedure AProcedure);
    TSimpleThread(const TSimpleThread &) = delete;
    TSimpleThread &operator=(const TSimpleThread &) = delete;
    virtual ~TSimpleThread();

    static std::size_t DefaultStackSize() { return 0x8000; }

    // Answers true when woken, false when the time ran out or the thread is terminated.
    bool Sleep(int ATimeOut);
    void SleepTight();
    void WakeUp();
    void Terminate();
    void TerminateNow();

    const std::string &Name() const { return FName; }
    int Handle() const { return FHandle; }
    unsigned ThreadID() const { return FThreadID; }
    bool Terminated() const { return FTerminated; }
    bool FreeOnTerminate() const { return FFreeOnTerminate; }
    void SetFreeOnTerminate(bool AValue) { FFreeOnTerminate = AValue; }
    void SetOnError(TSimpleThreadErrorEvent AValue) { FOnError = std::move(AValue); }
    void SetOnTerminated(TSimpleThreadEvent AValue) { FOnTerminated = std::move(AValue); }

protected:
    virtual void Start(std::size_t AStackSize);
    virtual void Execute();

private:
    static void ThreadProc(void *AThread);
    void do_Execute();
    void do_Closure();
    void do_Finished();

    std::string FName;
    int FHandle = 0;
    unsigned FThreadID = 0;
    TNativeThread FThread;
    bool FOwnsThread = false;
    TAutoResetEvent FEventHandle;
    std::atomic<bool> FIsRunning{false};
    std::atomic<bool> FTerminated{false};
    std::atomic<bool> FKilled{false};
    std::atomic<bool> FFreeOnTerminate{false};
    TSimpleThreadEvent FOnExecute;
    TSimpleThreadProcedure FAnonymousProcedure;
    TSimpleThreadErrorEvent FOnError;
    TSimpleThreadEvent FOnTerminated;

    // Start waits until the thread has published its id (and registered itself), and an
    // abandoned thread's owner may still wait for the body to leave before freeing the object.
    std::mutex FStateMutex;
    std::condition_variable FStateCondition;
    bool FStarted = false;
    bool FFinished = false;
};
