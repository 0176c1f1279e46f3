#include "support/DebugTools.h"

#include "platform/StandardStreams.h"
#include "support/SimpleThread.h"
#include "support/SuspensionQueue.h"
#include "support/ZunaLibBase.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>

namespace {

void WriteLine(const std::string &ALine)
{
    WriteAll(StandardErrorHandle(), ALine + "\n");
}

// The debug queue, its drain thread and the listeners of the drained lines.
// Created on first use and never destroyed, so that modules may log from their static
// initialisers and destructors and the drain thread never outlives its queue.
class TDebugChannel
{
public:
    TDebugChannel() : FThread("DebugTools", [this](TSimpleThread *) { do_Drain(); })
    {
        std::atexit([] { Channel().FlushAtExit(); });
    }

    static TDebugChannel &Channel()
    {
        static TDebugChannel *Instance = new TDebugChannel;
        return *Instance;
    }

    void Push(std::string ALine)
    {
        std::lock_guard<std::mutex> Lock(FPushMutex);
        ++FPushed;
        FQueue.Push(std::move(ALine));
    }

    int AddListener(std::function<void(const std::string &)> AListener)
    {
        std::lock_guard<std::recursive_mutex> Lock(FListenerMutex);
        FListeners.emplace(++FLastListenerId, std::move(AListener));
        return FLastListenerId;
    }

    void RemoveListener(int AId)
    {
        std::lock_guard<std::recursive_mutex> Lock(FListenerMutex);
        FListeners.erase(AId);
    }

    void Flush()
    {
        if (OnDrainThread())
            return;
        const std::uint64_t Target = Pushed();
        std::unique_lock<std::mutex> Lock(FDoneMutex);
        FDoneCondition.wait(Lock, [&] { return FDone >= Target; });
    }

private:
    bool OnDrainThread() const { return CurrentThreadHandle() == FThread.Handle(); }

    std::uint64_t Pushed()
    {
        std::lock_guard<std::mutex> Lock(FPushMutex);
        return FPushed;
    }

    // A normal exit keeps the lines already pushed; the wait is bounded so that a listener
    // stuck on a lock held by the exiting thread cannot hang the exit.
    void FlushAtExit()
    {
        if (OnDrainThread())
            return;
        const std::uint64_t Target = Pushed();
        std::unique_lock<std::mutex> Lock(FDoneMutex);
        FDoneCondition.wait_for(Lock, std::chrono::seconds(2), [&] { return FDone >= Target; });
    }

    void do_Drain()
    {
        for (;;) {
            const std::string Line = FQueue.Pop();
            try {
                WriteLine(Line);
                do_Notify(Line);
            } catch (...) {
                // One bad line must not end the channel; the next line goes out as usual.
            }
            {
                std::lock_guard<std::mutex> Lock(FDoneMutex);
                ++FDone;
            }
            FDoneCondition.notify_all();
        }
    }

    // The lock stays held while listeners run, so a removed listener is never called again.
    void do_Notify(const std::string &ALine)
    {
        std::lock_guard<std::recursive_mutex> Lock(FListenerMutex);
        const auto Listeners = FListeners;
        for (const auto &[Id, Listener] : Listeners) {
            try {
                Listener(ALine);
            } catch (...) {
                // A failing listener must not keep the line from the others.
            }
        }
    }

    TSuspensionQueue<std::string> FQueue;
    std::mutex FPushMutex;
    std::uint64_t FPushed = 0;
    std::mutex FDoneMutex;
    std::condition_variable FDoneCondition;
    std::uint64_t FDone = 0;
    std::recursive_mutex FListenerMutex;
    std::map<int, std::function<void(const std::string &)>> FListeners;
    int FLastListenerId = 0;
    TSimpleThread FThread;
};

} // namespace

void DebugOutput(const std::string &AMsg, const std::string &APrefix)
{
    TDebugChannel::Channel().Push(APrefix + AMsg);
}

int AddDebugListener(std::function<void(const std::string &)> AListener)
{
    return TDebugChannel::Channel().AddListener(std::move(AListener));
}

void RemoveDebugListener(int AId)
{
    TDebugChannel::Channel().RemoveListener(AId);
}

void FlushDebugOutput()
{
    TDebugChannel::Channel().Flush();
}
