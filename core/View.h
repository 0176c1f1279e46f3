#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include <QObject>

#include "core/ObserverList.h"

// The application-wide message hub: registers observers and sends the system's common messages.
class TView
{
public:
    TView();
    ~TView();

    void Add(QObject *Observer);
    void Remove(QObject *Observer);
    void AsyncBroadcast(const std::string &AMsg);

    bool Active() const;
    void SetActive(bool AValue);

    // Synchronous: every "Finalize" handler has run when it returns.
    void sp_Finalize();
    // The senders below post their message and return at once; any thread may call them.
    void sp_ViewIsReady();
    void sp_Refresh();
    void sp_SystemMessage(const std::string &AMsg, int AColor);
    void sp_Terminate(const std::string &AMsg);
    void sp_PortOpened();
    void sp_PortClosed();
    void sp_VemtoBoardStarted();
    void sp_ShowWeb(const std::string &ATitle, const std::string &AURL);
    void sp_ShowEditor();
    void sp_LoadURL(const std::string &AURL);
    void sp_TerminalCelar();
    void sp_TerminalInput(const std::string &AText);
    void sp_SystemRunJS(const std::string &AValue);

private:
    // Posts {"Code":ACode} followed by the given string members.
    void do_Post(const std::string &ACode, std::initializer_list<std::pair<std::string, std::string>> AMembers = {});

    std::unique_ptr<TObserverList> FObserverList;
};
