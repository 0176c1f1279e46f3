/*
 * Listens on a per-user local socket and passes each connection's zero-terminated payload to the
 * handler. The constructor registers the handler with TJavaScript, and the destructor clears it
 * again. Listen refuses a name owned by another user or one a live process still answers on, then
 * removes any leftover socket file before listening. Each connection collects bytes in its own
 * buffer until a zero byte arrives or the size limit is passed. It then gets at most one handler
 * call and is disconnected.
 */
#include "app/MainWindow/BridgeServer.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <memory>

#include "support/DebugTools.h"

namespace {

constexpr int ProbeTimeOutMs = 500;

// A socket file left behind by a process that died must not keep the name taken, but a live
// main window keeps its own.
bool SomeoneListens(const QString &AName)
{
    QLocalSocket Probe;
    Probe.connectToServer(AName);
    // A connection within 500 ms means a live listener. A leftover file from a dead process does
    // not connect, so the name can be taken over.
    return Probe.waitForConnected(ProbeTimeOutMs);
}

} // namespace

TBridgeServer::TBridgeServer(TJavaScript::TReceiver AHandler, QObject *AParent)
    : QObject(AParent), FHandler(std::move(AHandler)), FServer(new QLocalServer(this))
{
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    connect(FServer, &QLocalServer::newConnection, this, &TBridgeServer::on_FServer_newConnection);
    TJavaScript::Obj().SetReceiver(FHandler);
}

TBridgeServer::~TBridgeServer()
{
    TJavaScript::Obj().SetReceiver(nullptr);
}

bool TBridgeServer::Listen(const std::string &AName)
{
    const QString Name = QString::fromStdString(AName);
    if (!TJavaScript::IsOwnServer(AName)) {
        DebugOutput("TBridgeServer.Listen - " + AName + " belongs to another user");
        return false;
    }
    if (SomeoneListens(Name))
        return false;
    // Removes a leftover socket file, which would otherwise make listen fail even though nobody
    // answers on it.
    QLocalServer::removeServer(Name);
    if (FServer->listen(Name))
        return true;
    DebugOutput("TBridgeServer.Listen - " + FServer->errorString().toStdString());
    return false;
}

void TBridgeServer::on_FServer_newConnection()
{
    while (QLocalSocket *Socket = FServer->nextPendingConnection()) {
        // Each connection's buffer is held by its slot's lambda, so it lives as long as that
        // connection stays connected to this object.
        auto Received = std::make_shared<QByteArray>();
        connect(Socket, &QLocalSocket::readyRead, this,
                [this, Socket, Received] { on_Socket_readyRead(Socket, *Received); });
        connect(Socket, &QLocalSocket::disconnected, Socket, &QObject::deleteLater);
        // Reads once straight away, because data may already be waiting before the readyRead
        // connection was made.
        on_Socket_readyRead(Socket, *Received);
    }
}

void TBridgeServer::on_Socket_readyRead(QLocalSocket *ASocket, QByteArray &AReceived)
{
    AReceived += ASocket->readAll();
    const qsizetype End = AReceived.indexOf('\0');
    // Waits for more while no zero byte has come and the data still fits. Passing MaxPayload
    // without a zero byte, or a zero byte beyond MaxPayload, counts as too large.
    if (End < 0 && AReceived.size() <= MaxPayload)
        return;
    const bool TooLarge = End < 0 || End > MaxPayload;
    const std::string Payload = TooLarge ? std::string() : AReceived.left(End).toStdString();
    // Dropping the connection's slot also frees AReceived.
    ASocket->disconnect(this);
    if (TooLarge) {
        DebugOutput("TBridgeServer.ReadPayload - payload larger than the limit dropped");
    } else {
        try {
            // Handler exceptions are logged and do not reach the event loop; the connection is
            // closed either way.
            FHandler(Payload);
        } catch (const std::exception &E) {
            DebugOutput(std::string("TBridgeServer.ReadPayload - ") + E.what());
        }
    }
    ASocket->disconnectFromServer();
}
