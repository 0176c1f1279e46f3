/*
 * Hands items from pushing threads to popping ones in arrival order. Every member takes the one
 * mutex, and Push signals the condition that Pop waits on, so Pop sleeps only while the deque is
 * empty; Get, Peek, Count and Clear never wait.
 */
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>

// Unbounded first-in-first-out queue whose Pop blocks until another thread pushes an item.
template <typename T>
class TSuspensionQueue
{
public:
    TSuspensionQueue() = default;
    TSuspensionQueue(const TSuspensionQueue &) = delete;
    TSuspensionQueue &operator=(const TSuspensionQueue &) = delete;
    ~TSuspensionQueue() { Clear(); }

    void Push(T AItem)
    {
        {
            std::lock_guard<std::mutex> Lock(FMutex);
            FQueue.push_back(std::move(AItem));
        }
        // Notifying after the lock is released lets a woken Pop take the mutex at once; every
        // waiter wakes, but each rechecks emptiness, so one item feeds one Pop.
        FCondition.notify_all();
    }

    T Pop()
    {
        std::unique_lock<std::mutex> Lock(FMutex);
        // The predicate form waits again after a spurious wake-up and when another Pop took the
        // item first.
        FCondition.wait(Lock, [this] { return !FQueue.empty(); });
        T Result = std::move(FQueue.front());
        FQueue.pop_front();
        return Result;
    }

    bool Get(T &AItem)
    {
        std::lock_guard<std::mutex> Lock(FMutex);
        if (FQueue.empty())
            return false;
        AItem = std::move(FQueue.front());
        FQueue.pop_front();
        return true;
    }

    // Throws std::out_of_range on an empty queue, as there is no head to show.
    T Peek()
    {
        std::lock_guard<std::mutex> Lock(FMutex);
        if (FQueue.empty())
            throw std::out_of_range("TSuspensionQueue.Peek - the queue is empty");
        return FQueue.front();
    }

    void Clear()
    {
        std::lock_guard<std::mutex> Lock(FMutex);
        FQueue.clear();
    }

    int Count()
    {
        std::lock_guard<std::mutex> Lock(FMutex);
        return static_cast<int>(FQueue.size());
    }

    bool IsEmpty() { return Count() == 0; }

private:
    std::mutex FMutex;
    std::condition_variable FCondition;
    std::deque<T> FQueue;
};
