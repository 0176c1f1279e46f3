#pragma once

#include <condition_variable>
#include <mutex>

// Event that lets exactly one waiter through per signal and then resets itself.
class TAutoResetEvent
{
public:
    void Set();
    // Answers true when the event was signalled, false when the time ran out.
    bool Wait(int ATimeOutMs);
    void WaitForever();

private:
    std::mutex FMutex;
    std::condition_variable FCondition;
    bool FSignalled = false;
};
