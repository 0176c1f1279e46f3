/*
 * Runs a body on its own platform thread. Every constructor leads to Start, which launches
 * ThreadProc and blocks until the thread has recorded its handle. The callback form runs
 * FOnExecute through the virtual Execute, with error reporting, handle registration and a
 * terminated notice. The closure form only runs FAnonymousProcedure. Both end in do_Finished,
 * which either deletes the object or sets FFinished for the destructor. Terminate and TerminateNow
 * set flags and wake the auto-reset event that Sleep and SleepTight wait on.
 */
#include "support/SimpleThread.h"

#include "platform/SystemProcess.h"
#include "support/DebugTools.h"
#include "support/ZunaLibBase.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>

namespace {

std::string FormatLine(const char *AFormat, const std::string &AFirst, const std::string &ASecond = "")
{
    // With a null buffer snprintf only returns the length needed. For "TSimpleThread - Terminated
    // (%s)" with "Log", that is 32. ASecond is ignored by formats with one %s.
    const int Size = std::snprintf(nullptr, 0, AFormat, AFirst.c_str(), ASecond.c_str());
    std::string Result(static_cast<std::size_t>(Size), '\0');
    // The extra byte lets the closing zero land in the string's own terminator slot.
    std::snprintf(Result.data(), Result.size() + 1, AFormat, AFirst.c_str(), ASecond.c_str());
    return Result;
}

} // namespace

TSimpleThread::TSimpleThread() : TSimpleThread(std::string())
{}

TSimpleThread::TSimpleThread(const std::string &AName) : TSimpleThread(AName, DefaultStackSize())
{}

TSimpleThread::TSimpleThread(const std::string &AName, TSimpleThreadEvent AEventHandle)
    : TSimpleThread(AName, DefaultStackSize(), std::move(AEventHandle))
{}

TSimpleThread::TSimpleThread(const std::string &AName, std::size_t AStackSize)
    : TSimpleThread(AName, AStackSize, TSimpleThreadEvent())
{}

TSimpleThread::TSimpleThread(const std::string &AName, std::size_t AStackSize, TSimpleThreadEvent AEventHandle)
    : FName(AName), FOnExecute(std::move(AEventHandle))
{
    Start(AStackSize);
}

TSimpleThread::TSimpleThread(const std::string &AName, TSimpleThreadProcedure AProcedure)
    : FName(AName), FAnonymousProcedure(std::move(AProcedure))
{
    Start(DefaultStackSize());
}

TSimpleThread::~TSimpleThread()
{
    // A thread cannot join itself, so destruction from its own body detaches it and returns.
    if (FThread.IsCurrent()) {
        if (FOwnsThread)
            FThread.Detach();
        return;
    }
    Terminate();
    if (FOwnsThread) {
        FThread.Join();
        return;
    }
    // After TerminateNow has detached the thread there is nothing to join, so the destructor waits
    // for do_Finished to mark the end.
    std::unique_lock<std::mutex> Lock(FStateMutex);
    FStateCondition.wait(Lock, [this] { return FFinished; });
}

void TSimpleThread::Start(std::size_t AStackSize)
{
    // The given size is what the body needs at least; the platform's usual stack is never cut,
    // since library code the body calls may need more than a small figure suggests.
    const int Error = FThread.Start(AStackSize, &TSimpleThread::ThreadProc, this);
    // A failed launch throws from the constructor, for example "TSimpleThread.Start(Log) - "
    // followed by the system's text for the error.
    if (Error != 0)
        throw std::runtime_error(FormatLine("TSimpleThread.Start(%s) - %s", FName, std::strerror(Error)));
    FOwnsThread = true;
    std::unique_lock<std::mutex> Lock(FStateMutex);
    // Waiting for FStarted means FHandle is set before any constructor returns.
    FStateCondition.wait(Lock, [this] { return FStarted; });
}

void TSimpleThread::Execute()
{
    if (FOnExecute)
        FOnExecute(this);
}

void TSimpleThread::ThreadProc(void *AThread)
{
    auto *Thread = static_cast<TSimpleThread *>(AThread);
    SetCurrentThreadName(Thread->FName);
    // Only the callback form registers its handle and goes through the reporting in do_Execute.
    const bool IsCallbackForm = !Thread->FAnonymousProcedure;
    {
        std::lock_guard<std::mutex> Lock(Thread->FStateMutex);
        Thread->FHandle = CurrentThreadHandle();
        Thread->FThreadID = static_cast<unsigned>(Thread->FHandle);
        if (IsCallbackForm)
            RegisterThreadHandle(Thread->FHandle);
        Thread->FStarted = true;
    }
    Thread->FStateCondition.notify_all();
    if (IsCallbackForm)
        Thread->do_Execute();
    else
        Thread->do_Closure();
}

void TSimpleThread::do_Execute()
{
    FIsRunning = true;
    std::string Error;
    bool Failed = false;
    try {
        Execute();
    } catch (const std::exception &E) {
        Failed = true;
        Error = E.what();
    } catch (...) {
        Failed = true;
        Error = "unknown error";
    }
    // A thread abandoned by TerminateNow reports no failure.
    if (Failed && !FKilled) {
        if (FOnError)
            FOnError(this, Error);
        DebugOutput(FormatLine("TSimpleThread.do_Execute(%s) - %s", FName, Error));
    }
    bool Killed = false;
    {
        std::lock_guard<std::mutex> Lock(FStateMutex);
        // FKilled is read under the lock that TerminateNow takes. Once TerminateNow has
        // unregistered the handle and sent the notice, they are skipped here. Clearing FIsRunning
        // first keeps a later TerminateNow from sending the notice again.
        Killed = FKilled;
        if (!Killed)
            FIsRunning = false;
    }
    if (Killed) {
        do_Finished();
        return;
    }
    UnregisterThreadHandle(FHandle);
    if (FOnTerminated)
        FOnTerminated(this);
    DebugOutput(FormatLine("TSimpleThread - Terminated (%s)", FName));
    do_Finished();
}

void TSimpleThread::do_Closure()
{
    FAnonymousProcedure(this);
    do_Finished();
}

// The last touch of the object by its own thread: after the owner has been told, the object
// may be gone at any moment.
void TSimpleThread::do_Finished()
{
    ReleaseThreadHandle(FHandle);
    // A self-deleting thread touches no member after the delete. A killed one never deletes
    // itself, since its owner may still wait on FFinished.
    if (FFreeOnTerminate && !FKilled) {
        delete this;
        return;
    }
    std::lock_guard<std::mutex> Lock(FStateMutex);
    FFinished = true;
    FStateCondition.notify_all();
}

bool TSimpleThread::Sleep(int ATimeOut)
{
    // Returns false at once if already terminated, and false on time-out. A Terminate during the
    // wait wakes it with true, so callers check the terminated flag afterwards.
    return !FTerminated && FEventHandle.Wait(ATimeOut);
}

void TSimpleThread::SleepTight()
{
    // The event keeps a signal pending, so a WakeUp just before this wait is not lost.
    if (!FTerminated)
        FEventHandle.WaitForever();
}

void TSimpleThread::WakeUp()
{
    FEventHandle.Set();
}

void TSimpleThread::Terminate()
{
    // The flag is set before the wake, so the woken body sees it.
    FTerminated = true;
    WakeUp();
}

// A thread cannot be killed safely here, so it is marked terminated, woken and abandoned: its
// body leaves at its next check, and none of the thread class's closing steps run for it.
void TSimpleThread::TerminateNow()
{
    bool WasRunning = false;
    {
        std::lock_guard<std::mutex> Lock(FStateMutex);
        // A second call, or a call after Terminate, does nothing.
        if (FTerminated)
            return;
        FFreeOnTerminate = false;
        FTerminated = true;
        FKilled = true;
        WasRunning = FIsRunning;
        // A thread that has not finished is detached, and the destructor then waits on FFinished
        // instead of joining.
        if (FOwnsThread && !FFinished) {
            FThread.Detach();
            FOwnsThread = false;
        }
    }
    WakeUp();
    UnregisterThreadHandle(FHandle);
    // The terminated notice runs here, on the caller's thread, only when the callback body was
    // still running.
    if (WasRunning && FOnTerminated)
        FOnTerminated(this);
}
