#pragma once

#include <QByteArray>
#include <QObject>
#include <string>

#include "core/JavaScript.h"

class QLocalServer;
class QLocalSocket;

// The main window's end of the bridge: registers the window's bridge handler as the receiver
// of this process and listens on the local socket that other processes of the same user send
// to, one payload per connection, ended by a zero byte.
class TBridgeServer : public QObject
{
    Q_OBJECT

public:
    // The largest payload taken from another process; a longer one is dropped.
    static constexpr qsizetype MaxPayload = 64 * 1024 * 1024;

    explicit TBridgeServer(TJavaScript::TReceiver AHandler, QObject *AParent = nullptr);
    ~TBridgeServer() override;

    // Listens under AName (TJavaScript::ServerName() for the main window); false when another
    // live process already listens there or the socket cannot be made.
    bool Listen(const std::string &AName = TJavaScript::ServerName());

private:
    void on_FServer_newConnection();
    // AReceived gathers what the connection sent until its zero byte arrives.
    void on_Socket_readyRead(QLocalSocket *ASocket, QByteArray &AReceived);

    TJavaScript::TReceiver FHandler;
    QLocalServer *FServer;
};
