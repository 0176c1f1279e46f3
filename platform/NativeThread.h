#pragma once

#include <cstddef>
#include <memory>

// One thread of the system, started with at least a given stack, which its owner joins or lets
// go.
class TNativeThread
{
public:
    using TProcedure = void (*)(void *AArgument);

    TNativeThread();
    ~TNativeThread();
    TNativeThread(const TNativeThread &) = delete;
    TNativeThread &operator=(const TNativeThread &) = delete;

    // Runs AProcedure(AArgument) on a new thread whose stack holds at least AStackSize bytes and
    // never less than the platform's usual stack. Answers 0, or the system's error number.
    int Start(std::size_t AStackSize, TProcedure AProcedure, void *AArgument);
    // Waits for the thread to end; after Join or Detach the thread is no longer this object's.
    void Join();
    void Detach();
    // Whether the calling thread is the one started (joined or let go ones included).
    bool IsCurrent() const;

private:
    struct TState;
    std::unique_ptr<TState> FState;
};
