#include "platform/NativeThread.h"

#include <utility>

namespace {

// What the new thread runs, handed over on the heap: the object that started it may be gone
// before the thread's body returns.
struct TCall {
    TNativeThread::TProcedure Procedure;
    void *Argument;
};

void RunCall(void *ACall)
{
    const TCall Call = *static_cast<TCall *>(ACall);
    delete static_cast<TCall *>(ACall);
    Call.Procedure(Call.Argument);
}

} // namespace

#ifdef _WIN32

#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <process.h>

struct TNativeThread::TState {
    HANDLE Thread = nullptr;
    unsigned Id = 0;
};

namespace {

unsigned __stdcall RunThread(void *ACall)
{
    RunCall(ACall);
    return 0;
}

} // namespace

// The size given is what the stack commits at its start; the stack may grow to the program's
// usual reserve, or to that size when it is larger.
int TNativeThread::Start(std::size_t AStackSize, TProcedure AProcedure, void *AArgument)
{
    auto *Call = new TCall{AProcedure, AArgument};
    const std::uintptr_t Thread =
        _beginthreadex(nullptr, static_cast<unsigned>(AStackSize), &RunThread, Call, 0, &FState->Id);
    if (Thread == 0) {
        delete Call;
        return errno;
    }
    FState->Thread = reinterpret_cast<HANDLE>(Thread);
    return 0;
}

void TNativeThread::Join()
{
    if (HANDLE Thread = std::exchange(FState->Thread, nullptr)) {
        WaitForSingleObject(Thread, INFINITE);
        CloseHandle(Thread);
    }
}

void TNativeThread::Detach()
{
    if (HANDLE Thread = std::exchange(FState->Thread, nullptr))
        CloseHandle(Thread);
}

bool TNativeThread::IsCurrent() const
{
    return FState->Id != 0 && FState->Id == GetCurrentThreadId();
}

#else

#include <algorithm>
#include <pthread.h>

struct TNativeThread::TState {
    pthread_t Thread{};
    bool Owned = false;
};

namespace {

void *RunThread(void *ACall)
{
    RunCall(ACall);
    return nullptr;
}

} // namespace

int TNativeThread::Start(std::size_t AStackSize, TProcedure AProcedure, void *AArgument)
{
    pthread_attr_t Attributes;
    pthread_attr_init(&Attributes);
    std::size_t PlatformSize = 0;
    pthread_attr_getstacksize(&Attributes, &PlatformSize);
    pthread_attr_setstacksize(&Attributes, std::max(AStackSize, PlatformSize));
    auto *Call = new TCall{AProcedure, AArgument};
    const int Error = pthread_create(&FState->Thread, &Attributes, &RunThread, Call);
    pthread_attr_destroy(&Attributes);
    if (Error != 0) {
        delete Call;
        return Error;
    }
    FState->Owned = true;
    return 0;
}

void TNativeThread::Join()
{
    if (std::exchange(FState->Owned, false))
        pthread_join(FState->Thread, nullptr);
}

void TNativeThread::Detach()
{
    if (std::exchange(FState->Owned, false))
        pthread_detach(FState->Thread);
}

bool TNativeThread::IsCurrent() const
{
    return pthread_equal(FState->Thread, pthread_self()) != 0;
}

#endif

TNativeThread::TNativeThread() : FState(std::make_unique<TState>())
{}

TNativeThread::~TNativeThread() = default;
