/*
 * Creates the thread-safe queue and binds each operation field to it through a raw pointer, which
 * stays valid while FQueue owns the queue.
 */
#include "support/DynamicQueue.h"

#include "support/DynamicQueueForMultiThread.h"

TDynamicQueue::TDynamicQueue(bool) : FQueue(std::make_unique<TDynamicQueueForMultiThread>())
{
    TDynamicQueueBase *Queue = FQueue.get();
    Push = [Queue](void *AItem) { Queue->Push(AItem); };
    Pop = [Queue](void *&AItem) { return Queue->Pop(AItem); };
    Peek = [Queue] { return Queue->Peek(); };
    SimpleIterate = [Queue](const TSimpleIterateProcedure &AProcedure) { Queue->SimpleIterate(AProcedure); };
    Iterate = [Queue](const TIterateProcedure &AProcedure) { Queue->Iterate(AProcedure); };
}

TDynamicQueue::~TDynamicQueue()
{
    // Only the nodes are dropped; the items they pointed to are left to their owners.
    Clear();
}
