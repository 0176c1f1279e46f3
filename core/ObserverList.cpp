/*
 * Delivers JSON messages to registered QObjects by finding the Q_INVOKABLE method "rp_" + Code in
 * the observer's meta-object data and calling it through qt_metacall. Broadcasts walk a snapshot
 * of the list, newest first, under a recursive mutex, so a handler on the same thread may add,
 * remove or broadcast again. Asynchronous broadcasts post a copy through PostMessage, and
 * do_Message walks it when it arrives. Handler tables are built once per class and shared by every
 * list. The Active flag gates broadcasts but not Notify.
 */
#include "core/ObserverList.h"

#include <QMetaMethod>
#include <QMetaObject>

#include <algorithm>
#include <exception>
#include <mutex>
#include <unordered_map>

#include "support/DebugTools.h"

namespace {

// Only ASCII letters change; bytes of 0x80 and above pass through untouched.
std::string LowerAscii(std::string AText)
{
    for (char &Char : AText)
        if (Char >= 'A' && Char <= 'Z')
            Char = char(Char - 'A' + 'a');
    return AText;
}

// The "rp_" handlers of one class and its bases: lower-cased name -> method index, the most
// derived declaration winning.
using THandlerTable = std::unordered_map<std::string, int>;

THandlerTable BuildHandlerTable(const QMetaObject *AClass)
{
    THandlerTable Result;
    // The walk starts at the class itself and emplace keeps the first entry per name, so the most
    // derived declaration wins; the indices are absolute across the class chain, the numbering
    // InvokeMetaMethod takes.
    for (const QMetaObject *Class = AClass; Class; Class = Class->superClass()) {
        for (int I = Class->methodOffset(); I < Class->methodCount(); ++I) {
            QMetaMethod Method = Class->method(I);
            std::string Name = LowerAscii(Method.name().toStdString());
            // The parameter must be spelled exactly "TJsonData&", so a handler taking const
            // TJsonData& or a value is never found and its messages are silently dropped.
            if (Name.starts_with("rp_") && Method.parameterCount() == 1 && Method.returnType() == QMetaType::Void
                && Method.parameterTypeName(0) == "TJsonData&")
                Result.emplace(Name, I);
        }
    }
    return Result;
}

// Method index of the handler for ACode on the class, or -1; tables are built once per class.
int FindHandler(const QMetaObject *AClass, const std::string &ACode)
{
    // The cache is keyed by meta-object pointer, shared by all lists and never emptied.
    static std::mutex Lock;
    static std::unordered_map<const QMetaObject *, THandlerTable> Tables;
    std::lock_guard Guard(Lock);
    auto Table = Tables.find(AClass);
    if (Table == Tables.end())
        Table = Tables.emplace(AClass, BuildHandlerTable(AClass)).first;
    // Code is lower-cased, so "Refresh" and "REFRESH" both find a method declared as rp_Refresh.
    auto Handler = Table->second.find("rp_" + LowerAscii(ACode));
    return Handler == Table->second.end() ? -1 : Handler->second;
}

std::string CodeOf(const TJsonData &APacket)
{
    std::string Code = APacket.Values("Code");
    // An empty "Code" member is treated like a missing one and falls back to "code".
    return Code.empty() ? APacket.Values("code") : Code;
}

} // namespace

TObserverList::TObserverList(QObject *AOwner) : THandleComponent(AOwner)
{}

// Observers are not owned: their owners destroy them and remove them first.
TObserverList::~TObserverList() = default;

void TObserverList::Add(QObject *Observer)
{
    std::lock_guard Guard(FCS);
    FList.push_back(Observer);
}

void TObserverList::Remove(QObject *Observer)
{
    std::lock_guard Guard(FCS);
    auto Found = std::find(FList.begin(), FList.end(), Observer);
    if (Found != FList.end())
        FList.erase(Found);
}

void TObserverList::Clear()
{
    std::lock_guard Guard(FCS);
    FList.clear();
}

void TObserverList::BroadCast(const TJsonData &APacket)
{
    if (!Active())
        return;
    // The copy made from Text means handlers that change the record never change the caller's
    // packet.
    TJsonData Copy(APacket.Text());
    do_Walk(Copy, nullptr);
}

void TObserverList::BroadCast(const std::string &AText)
{
    if (!Active())
        return;
    TJsonData Packet(AText);
    do_Walk(Packet, nullptr);
}

void TObserverList::AsyncBroadcast(const TJsonData &APacket)
{
    // The copy is made on the calling thread before posting, so the caller may change or free
    // APacket right away.
    if (Active())
        PostMessage(WM_ASYNC_BROADCAST, std::make_unique<TJsonData>(APacket.Text()));
}

void TObserverList::AsyncBroadcast(const std::string &AText)
{
    if (Active())
        PostMessage(WM_ASYNC_BROADCAST, std::make_unique<TJsonData>(AText));
}

void TObserverList::BroadCastToOther(QObject *Sender, TJsonData &APacket)
{
    // Delivers the caller's own record, so changes a handler makes are seen by later observers and
    // by the caller.
    if (Active())
        do_Walk(APacket, Sender);
}

void TObserverList::BroadCastToOther(QObject *Sender, const std::string &AText)
{
    if (!Active())
        return;
    TJsonData Packet(AText);
    do_Walk(Packet, Sender);
}

void TObserverList::Notify(QObject *Observer, TJsonData &APacket)
{
    std::lock_guard Guard(FCS);
    // Active is not checked here, so Notify works on a deactivated list.
    do_Notify(Observer, APacket);
}

void TObserverList::Notify(QObject *Observer, const std::string &AText)
{
    TJsonData Packet(AText);
    Notify(Observer, Packet);
}

bool TObserverList::Active() const
{
    return FActive;
}

void TObserverList::SetActive(bool AValue)
{
    FActive = AValue;
}

// The posted record is already an independent copy, so it is delivered as it is.
void TObserverList::do_Message(int AMsg, TJsonData &AData)
{
    // Active is checked again on arrival, so a message posted before deactivation is dropped.
    if (AMsg == WM_ASYNC_BROADCAST && Active())
        do_Walk(AData, nullptr);
}

// Newest observer first, over the list as it was when the walk began. An observer that a
// handler removed meanwhile is skipped, so nobody is called after leaving (and perhaps dying).
void TObserverList::do_Walk(TJsonData &APacket, QObject *ASkip)
{
    // The recursive mutex lets handlers on this thread reenter the list; another thread blocks
    // until the whole walk ends.
    std::lock_guard Guard(FCS);
    // Observers added during the walk are not called in this walk, and the loop never iterates a
    // vector that a handler is changing.
    const std::vector<QObject *> Observers = FList;
    for (auto Observer = Observers.rbegin(); Observer != Observers.rend(); ++Observer) {
        if (*Observer != ASkip && std::find(FList.begin(), FList.end(), *Observer) != FList.end())
            do_Notify(*Observer, APacket);
    }
}

void TObserverList::do_Notify(QObject *Observer, TJsonData &APacket)
{
    auto LogFailure = [&](const std::string &AMessage) {
        DebugOutput("TObserverList.do_Notify - " + AMessage + "\r\n    - " + Observer->metaObject()->className() + ", "
                    + APacket.Text());
    };
    try {
        std::string Code = CodeOf(APacket);
        if (Code.empty())
            return;
        int Handler = FindHandler(Observer->metaObject(), Code);
        if (Handler < 0)
            return;
        // Slot 0 receives the return value, null for a void handler; slot 1 points at the record,
        // which the handler gets by reference.
        void *Arguments[] = {nullptr, &APacket};
        // An exception from a handler is logged with the observer's class and the packet text, and
        // the walk goes on to the next observer.
        Observer->qt_metacall(QMetaObject::InvokeMetaMethod, Handler, Arguments);
    } catch (const std::exception &E) {
        LogFailure(E.what());
    } catch (...) {
        LogFailure("unknown error");
    }
}
