/*
 * Each Set releases at most one Wait, because the waiter that sees the flag clears it. A Set with
 * no waiter stays pending for the next wait.
 */
#include "support/AutoResetEvent.h"

#include <chrono>

void TAutoResetEvent::Set()
{
    {
        std::lock_guard<std::mutex> Lock(FMutex);
        FSignalled = true;
    }
    FCondition.notify_one();
}

bool TAutoResetEvent::Wait(int ATimeOutMs)
{
    std::unique_lock<std::mutex> Lock(FMutex);
    // A negative time-out becomes zero, which only polls the flag.
    if (!FCondition.wait_for(Lock, std::chrono::milliseconds(ATimeOutMs < 0 ? 0 : ATimeOutMs),
                             [this] { return FSignalled; }))
        return false;
    FSignalled = false;
    return true;
}

void TAutoResetEvent::WaitForever()
{
    std::unique_lock<std::mutex> Lock(FMutex);
    FCondition.wait(Lock, [this] { return FSignalled; });
    FSignalled = false;
}
