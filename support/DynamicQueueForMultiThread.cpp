/*
 * A singly linked list in which Push appends at FTail and Pop takes from FHead. FCount is kept
 * alongside the list, and every access takes FCS.
 */
#include "support/DynamicQueueForMultiThread.h"

TDynamicQueueForMultiThread::~TDynamicQueueForMultiThread()
{
    // Frees the nodes only; the items are not deleted.
    Clear();
}

int TDynamicQueueForMultiThread::GetCount()
{
    std::lock_guard<std::mutex> Lock(FCS);
    return FCount;
}

bool TDynamicQueueForMultiThread::GetIsEmpty()
{
    std::lock_guard<std::mutex> Lock(FCS);
    return FHead == nullptr;
}

void TDynamicQueueForMultiThread::Clear()
{
    do_Clear(nullptr);
}

void TDynamicQueueForMultiThread::Clear(const TSimpleIterateProcedure &AProcedure)
{
    do_Clear(AProcedure);
}

void TDynamicQueueForMultiThread::do_Clear(const TSimpleIterateProcedure &AProcedure)
{
    std::lock_guard<std::mutex> Lock(FCS);
    while (FHead != nullptr) {
        TNode *Node = FHead;
        FHead = Node->Next;
        if (AProcedure)
            AProcedure(Node->Data);
        delete Node;
    }
    FTail = nullptr;
    FCount = 0;
}

void TDynamicQueueForMultiThread::Push(void *AItem)
{
    // The node is allocated before the lock is taken, so the locked section only links it.
    auto *Node = new TNode{nullptr, AItem};
    std::lock_guard<std::mutex> Lock(FCS);
    if (FTail == nullptr)
        FHead = Node;
    else
        FTail->Next = Node;
    FTail = Node;
    ++FCount;
}

bool TDynamicQueueForMultiThread::Pop(void *&AItem)
{
    // An empty queue leaves AItem as nullptr.
    AItem = nullptr;
    TNode *Node = nullptr;
    {
        std::lock_guard<std::mutex> Lock(FCS);
        if (FHead == nullptr)
            return false;
        Node = FHead;
        FHead = Node->Next;
        if (FHead == nullptr)
            FTail = nullptr;
        --FCount;
    }
    // The node is already unlinked, so reading and freeing it needs no lock.
    AItem = Node->Data;
    delete Node;
    return true;
}

void *TDynamicQueueForMultiThread::Peek()
{
    std::lock_guard<std::mutex> Lock(FCS);
    // A stored nullptr item and an empty queue both answer nullptr.
    return FHead == nullptr ? nullptr : FHead->Data;
}

void TDynamicQueueForMultiThread::SimpleIterate(const TSimpleIterateProcedure &AProcedure)
{
    Iterate([&](void *AItem, bool &) { AProcedure(AItem); });
}

void TDynamicQueueForMultiThread::Iterate(const TIterateProcedure &AProcedure)
{
    std::lock_guard<std::mutex> Lock(FCS);
    bool Stop = false;
    // The stop flag is checked before each item, so setting it ends the walk after the current
    // one.
    for (TNode *Node = FHead; Node != nullptr && !Stop; Node = Node->Next)
        AProcedure(Node->Data, Stop);
}
