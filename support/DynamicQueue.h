#pragma once

#include "support/DynamicQueueBase.h"

#include <functional>
#include <memory>

// Untyped first-in-first-out pointer queue; the five busy operations are fields bound to the
// implementation so that callers reach it without a further dispatch.
class TDynamicQueue
{
public:
    // A single-threaded queue would save only the lock, so every queue is the thread-safe one.
    explicit TDynamicQueue(bool ANeedThreadSafe = true);
    TDynamicQueue(const TDynamicQueue &) = delete;
    TDynamicQueue &operator=(const TDynamicQueue &) = delete;
    ~TDynamicQueue();

    int Count() const { return FQueue->GetCount(); }
    bool IsEmpty() const { return FQueue->GetIsEmpty(); }
    void Clear() { FQueue->Clear(); }
    void Clear(const TSimpleIterateProcedure &AProcedure) { FQueue->Clear(AProcedure); }

    std::function<void(void *AItem)> Push;
    std::function<bool(void *&AItem)> Pop;
    std::function<void *()> Peek;
    std::function<void(const TSimpleIterateProcedure &AProcedure)> SimpleIterate;
    std::function<void(const TIterateProcedure &AProcedure)> Iterate;

private:
    std::unique_ptr<TDynamicQueueBase> FQueue;
};
