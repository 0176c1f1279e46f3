#pragma once

#include "support/DynamicQueueBase.h"

#include <mutex>

// Linked-list pointer queue whose every operation runs under one lock; callbacks run under
// that lock too and must not call back into the same queue.
class TDynamicQueueForMultiThread : public TDynamicQueueBase
{
public:
    TDynamicQueueForMultiThread() = default;
    TDynamicQueueForMultiThread(const TDynamicQueueForMultiThread &) = delete;
    TDynamicQueueForMultiThread &operator=(const TDynamicQueueForMultiThread &) = delete;
    ~TDynamicQueueForMultiThread() override;

    int GetCount() override;
    bool GetIsEmpty() override;
    void Clear() override;
    void Clear(const TSimpleIterateProcedure &AProcedure) override;
    void Push(void *AItem) override;
    bool Pop(void *&AItem) override;
    void *Peek() override;
    void SimpleIterate(const TSimpleIterateProcedure &AProcedure) override;
    void Iterate(const TIterateProcedure &AProcedure) override;

private:
    struct TNode {
        TNode *Next = nullptr;
        void *Data = nullptr;
    };

    void do_Clear(const TSimpleIterateProcedure &AProcedure);

    TNode *FHead = nullptr;
    TNode *FTail = nullptr;
    int FCount = 0;
    std::mutex FCS;
};
