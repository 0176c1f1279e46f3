#pragma once

#include <functional>

// Callbacks over queue items: the iterate form may set its stop flag to end the walk.
using TIterateProcedure = std::function<void(void *AItem, bool &AStop)>;
using TSimpleIterateProcedure = std::function<void(void *AItem)>;

// Operations every untyped pointer queue offers; the queue never owns the items it holds.
class TDynamicQueueBase
{
public:
    virtual ~TDynamicQueueBase() = default;
    virtual int GetCount() = 0;
    virtual bool GetIsEmpty() = 0;
    virtual void Clear() = 0;
    virtual void Clear(const TSimpleIterateProcedure &AProcedure) = 0;
    virtual void Push(void *AItem) = 0;
    virtual bool Pop(void *&AItem) = 0;
    virtual void *Peek() = 0;
    virtual void SimpleIterate(const TSimpleIterateProcedure &AProcedure) = 0;
    virtual void Iterate(const TIterateProcedure &AProcedure) = 0;
};
