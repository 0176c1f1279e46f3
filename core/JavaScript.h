#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

// Carries bridge messages (one JSON message text each) to the main window's bridge handler:
// straight to the receiver registered in this process, or else over the local socket of the
// main window of the same user's session, which another process of the program may hold.
class TJavaScript
{
public:
    using TReceiver = std::function<void(const std::string &AText)>;

    static TJavaScript &Obj();

    // The handler that bridge messages reach in this process; an empty one unregisters it.
    void SetReceiver(TReceiver AReceiver);
    bool HasReceiver();

    // Hands AText, cut at its first zero byte, to the receiver of this process; without one it
    // goes to the main window's local socket and waits until that handler has returned. When
    // no main window listens, nothing happens.
    static void SendString(const std::string &AText);

    // Sends AText and its zero byte to the local server AName; true once the server's handler
    // has returned, false when nobody listens there or the server does not finish.
    static bool SendToServer(const std::string &AName, const std::string &AText);

    // The local socket name of the main window: its class name followed by the user id.
    static std::string ServerName();
    // False when the socket of that name belongs to another user, who could otherwise stand in
    // for this user's main window in the shared temporary folder.
    static bool IsOwnServer(const std::string &AName);
    // The payload rule of the bridge: the text up to the first zero byte.
    static std::string PayloadText(const std::string &AText);

private:
    TJavaScript() = default;

    std::mutex FLock;
    std::shared_ptr<TReceiver> FReceiver;
};
