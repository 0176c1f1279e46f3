#include "platform/NativeThread.h"

#include <algorithm>
#include <pthread.h>
#include <utility>

struct TNativeThread::TState {
    pthread_t Thread{};
    bool Owned = false;
};

namespace {

// What the new thread runs, handed over on the heap: the object that started it may be gone
// before the thread's body returns.
struct TCall {
    TNativeThread::TProcedure Procedure;
    void *Argument;
};

void *RunCall(void *ACall)
{
    const TCall Call = *static_cast<TCall *>(ACall);
    delete static_cast<TCall *>(ACall);
    Call.Procedure(Call.Argument);
    return nullptr;
}

} // namespace

TNativeThread::TNativeThread() : FState(std::make_unique<TState>())
{}

TNativeThread::~TNativeThread() = default;

int TNativeThread::Start(std::size_t AStackSize, TProcedure AProcedure, void *AArgument)
{
    pthread_attr_t Attributes;
    pthread_attr_init(&Attributes);
    std::size_t PlatformSize = 0;
    pthread_attr_getstacksize(&Attributes, &PlatformSize);
    pthread_attr_setstacksize(&Attributes, std::max(AStackSize, PlatformSize));
    auto *Call = new TCall{AProcedure, AArgument};
    const int Error = pthread_create(&FState->Thread, &Attributes, &RunCall, Call);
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
