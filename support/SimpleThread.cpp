#include "support/SimpleThread.h"

#include "support/DebugTools.h"
#include "support/ZunaLibBase.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <unistd.h>

namespace {

std::string FormatLine(const char *AFormat, const std::string &AFirst, const std::string &ASecond = "")
{
    const int Size = std::snprintf(nullptr, 0, AFormat, AFirst.c_str(), ASecond.c_str());
    std::string Result(static_cast<std::size_t>(Size), '\0');
    std::snprintf(Result.data(), Result.size() + 1, AFormat, AFirst.c_str(), ASecond.c_str());
    return Result;
}

} // namespace

TSimpleThread::TSimpleThread() : TSimpleThread(std::string()) {}

TSimpleThread::TSimpleThread(const std::string &AName) : TSimpleThread(AName, DefaultStackSize()) {}

TSimpleThread::TSimpleThread(const std::string &AName, TSimpleThreadEvent AEventHandle)
    : TSimpleThread(AName, DefaultStackSize(), std::move(AEventHandle))
{
}

TSimpleThread::TSimpleThread(const std::string &AName, std::size_t AStackSize)
    : TSimpleThread(AName, AStackSize, TSimpleThreadEvent())
{
}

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
    if (pthread_equal(FThread, pthread_self())) {
        if (FOwnsThread)
            pthread_detach(FThread);
        return;
    }
    Terminate();
    if (FOwnsThread) {
        pthread_join(FThread, nullptr);
        return;
    }
    std::unique_lock<std::mutex> Lock(FStateMutex);
    FStateCondition.wait(Lock, [this] { return FFinished; });
}

void TSimpleThread::Start(std::size_t AStackSize)
{
    pthread_attr_t Attributes;
    pthread_attr_init(&Attributes);
    // The given size is what the body needs at least; the platform's usual stack is never cut,
    // since library code the body calls may need more than a small figure suggests.
    std::size_t PlatformSize = 0;
    pthread_attr_getstacksize(&Attributes, &PlatformSize);
    pthread_attr_setstacksize(&Attributes, std::max(AStackSize, PlatformSize));
    const int Error = pthread_create(&FThread, &Attributes, &TSimpleThread::ThreadProc, this);
    pthread_attr_destroy(&Attributes);
    if (Error != 0)
        throw std::runtime_error(FormatLine("TSimpleThread.Start(%s) - %s", FName, std::strerror(Error)));
    FOwnsThread = true;
    std::unique_lock<std::mutex> Lock(FStateMutex);
    FStateCondition.wait(Lock, [this] { return FStarted; });
}

void TSimpleThread::Execute()
{
    if (FOnExecute)
        FOnExecute(this);
}

void *TSimpleThread::ThreadProc(void *AThread)
{
    auto *Thread = static_cast<TSimpleThread *>(AThread);
    // Platform thread names hold at most 15 characters.
    pthread_setname_np(pthread_self(), Thread->FName.substr(0, 15).c_str());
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
    return nullptr;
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
    if (Failed && !FKilled) {
        if (FOnError)
            FOnError(this, Error);
        DebugOutput(FormatLine("TSimpleThread.do_Execute(%s) - %s", FName, Error));
    }
    bool Killed = false;
    {
        std::lock_guard<std::mutex> Lock(FStateMutex);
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
    return !FTerminated && FEventHandle.Wait(ATimeOut);
}

void TSimpleThread::SleepTight()
{
    if (!FTerminated)
        FEventHandle.WaitForever();
}

void TSimpleThread::WakeUp()
{
    FEventHandle.Set();
}

void TSimpleThread::Terminate()
{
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
        if (FTerminated)
            return;
        FFreeOnTerminate = false;
        FTerminated = true;
        FKilled = true;
        WasRunning = FIsRunning;
        if (FOwnsThread && !FFinished) {
            pthread_detach(FThread);
            FOwnsThread = false;
        }
    }
    WakeUp();
    UnregisterThreadHandle(FHandle);
    if (WasRunning && FOnTerminated)
        FOnTerminated(this);
}
