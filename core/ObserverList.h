#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "core/HandleComponent.h"
#include "core/JsonData.h"

// The observer list behind the hub: offers each message to every registered observer, newest
// first, calling the observer's handler "rp_" + Code found through Qt's meta-object data.
//
// An observer is a QObject whose class (or a base class) declares handlers as
//   Q_INVOKABLE void rp_Refresh(TJsonData &AJsonData);
// matched with ASCII letter case ignored, the most derived class first. The list does not own
// its observers and cannot tell when one is destroyed: whoever destroys an observer removes it
// first (forms and frames call Remove in their destructors).
class TObserverList : public THandleComponent
{
    Q_OBJECT

public:
    // Window message number that carries an asynchronous message.
    static constexpr int WM_ASYNC_BROADCAST = 1025;

    explicit TObserverList(QObject *AOwner = nullptr);
    ~TObserverList() override;

    void Add(QObject *Observer);
    // Removes the first occurrence.
    void Remove(QObject *Observer);
    void Clear();

    // Synchronous delivery of an independent copy made from the packet's Text.
    void BroadCast(const TJsonData &APacket);
    void BroadCast(const std::string &AText);
    // Posts a copy for delivery on the list's thread; callable from any thread.
    void AsyncBroadcast(const TJsonData &APacket);
    void AsyncBroadcast(const std::string &AText);
    // Delivers the caller's record itself to every observer except Sender.
    void BroadCastToOther(QObject *Sender, TJsonData &APacket);
    void BroadCastToOther(QObject *Sender, const std::string &AText);
    // Delivers to one observer, registered or not, whether or not the list is active.
    void Notify(QObject *Observer, TJsonData &APacket);
    void Notify(QObject *Observer, const std::string &AText);

    bool Active() const;
    void SetActive(bool AValue);

protected:
    void do_Message(int AMsg, TJsonData &AData) override;

private:
    void do_Walk(TJsonData &APacket, QObject *ASkip);
    void do_Notify(QObject *Observer, TJsonData &APacket);

    std::vector<QObject *> FList;
    std::recursive_mutex FCS;
    std::atomic<bool> FActive{true};
};
