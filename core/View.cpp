/*
 * TView owns one observer list and forwards registration, the active flag and raw text to it; each
 * sender builds a JSON packet whose "Code" names the message, adds its string members, and posts
 * it to every observer without waiting, except Finalize, which is delivered synchronously.
 */
#include "core/View.h"

TView::TView() : FObserverList(std::make_unique<TObserverList>())
{}

TView::~TView() = default;

void TView::Add(QObject *Observer)
{
    FObserverList->Add(Observer);
}

void TView::Remove(QObject *Observer)
{
    FObserverList->Remove(Observer);
}

void TView::AsyncBroadcast(const std::string &AMsg)
{
    FObserverList->AsyncBroadcast(AMsg);
}

bool TView::Active() const
{
    return FObserverList->Active();
}

void TView::SetActive(bool AValue)
{
    FObserverList->SetActive(AValue);
}

void TView::sp_Finalize()
{
    TJsonData Packet;
    Packet.SetValues("Code", "Finalize");
    // BroadCast rather than AsyncBroadcast, so the packet is handled before shutdown continues.
    FObserverList->BroadCast(Packet);
}

void TView::do_Post(const std::string &ACode, std::initializer_list<std::pair<std::string, std::string>> AMembers)
{
    TJsonData Packet;
    Packet.SetValues("Code", ACode);
    // Members follow "Code" in the given order, so sp_ShowWeb("Help", "x.html") posts Code
    // "ShowWeb", Title "Help", URL "x.html".
    for (const auto &[Name, Value] : AMembers)
        Packet.SetValues(Name, Value);
    FObserverList->AsyncBroadcast(Packet);
}

void TView::sp_ViewIsReady()
{
    do_Post("ViewIsReady");
}

void TView::sp_Refresh()
{
    do_Post("Refresh");
}

void TView::sp_SystemMessage(const std::string &AMsg, int AColor)
{
    // Built by hand because "Color" is an integer, which do_Post's string pairs cannot carry.
    TJsonData Packet;
    Packet.SetValues("Code", "SystemMessage");
    Packet.SetValues("Msg", AMsg);
    Packet.SetIntegers("Color", AColor);
    FObserverList->AsyncBroadcast(Packet);
}

void TView::sp_Terminate(const std::string &AMsg)
{
    do_Post("Terminate", {{"Msg", AMsg}});
}

void TView::sp_PortOpened()
{
    do_Post("PortOpened");
}

void TView::sp_PortClosed()
{
    do_Post("PortClosed");
}

void TView::sp_VemtoBoardStarted()
{
    do_Post("VemtoBoardStarted");
}

void TView::sp_ShowWeb(const std::string &ATitle, const std::string &AURL)
{
    do_Post("ShowWeb", {{"Title", ATitle}, {"URL", AURL}});
}

void TView::sp_ShowEditor()
{
    do_Post("ShowEditor");
}

void TView::sp_LoadURL(const std::string &AURL)
{
    do_Post("LoadURL", {{"URL", AURL}});
}

void TView::sp_TerminalCelar()
{
    do_Post("TerminalCelar");
}

void TView::sp_TerminalInput(const std::string &AText)
{
    do_Post("TerminalInput", {{"Text", AText}});
}

void TView::sp_SystemRunJS(const std::string &AValue)
{
    do_Post("SystemRunJS", {{"Value", AValue}});
}
