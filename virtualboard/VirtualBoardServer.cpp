#include "virtualboard/VirtualBoardServer.h"

#include <QFile>
#include <QTcpSocket>
#include <QTimer>

#include "support/DebugTools.h"
#include "virtualboard/VirtualBoardFiles.h"

namespace {

// A request head longer than this is no request of the page's.
constexpr int HeadLimit = 16 * 1024;

// The page's browser fetches its own files as they are referred to; none of them is large, and
// a connection that never finishes its request is dropped after this long.
constexpr int RequestTimeOutMs = 10000;

// The channel script that every Qt WebEngine page may use comes with Qt itself.
const QString ChannelScript = QStringLiteral("qwebchannel.js");
const QString ChannelResource = QStringLiteral(":/qtwebchannel/qwebchannel.js");

QByteArray ContentType(const QString &AName)
{
    if (AName.endsWith(".html"))
        return "text/html; charset=utf-8";
    if (AName.endsWith(".js") || AName.endsWith(".mjs"))
        return "text/javascript; charset=utf-8";
    if (AName.endsWith(".wasm"))
        return "application/wasm";
    return "text/plain; charset=utf-8";
}

// The page and its worker run their own files and the VM's WebAssembly, and talk to this server
// only: no script is ever made from text (eval, Function), and no connection goes elsewhere.
const QByteArray ContentPolicy = "default-src 'none'; script-src 'self' 'wasm-unsafe-eval'; connect-src 'self';"
                                 " worker-src 'self'; img-src data:; base-uri 'none'; form-action 'none';"
                                 " frame-ancestors 'none'";

QByteArray Response(const QByteArray &AStatus, const QByteArray &AType, const QByteArray &ABody)
{
    return "HTTP/1.1 " + AStatus
           + "\r\n"
             "Content-Type: "
           + AType
           + "\r\n"
             "Content-Length: "
           + QByteArray::number(ABody.size())
           + "\r\n"
             "Cross-Origin-Opener-Policy: same-origin\r\n"
             "Cross-Origin-Embedder-Policy: require-corp\r\n"
             "Cross-Origin-Resource-Policy: same-origin\r\n"
             "Content-Security-Policy: "
           + ContentPolicy
           + "\r\n"
             "Cache-Control: no-store\r\n"
             "Connection: close\r\n\r\n"
           + ABody;
}

// A file of the page's folder: plain names, and neither a query nor an escaped character, which
// the page's own addresses never hold.
bool IsPageFile(const QString &APath)
{
    return TVirtualBoardFiles::IsPlainPath(APath) && !APath.contains('?') && !APath.contains('%');
}

} // namespace

TVirtualBoardServer::TVirtualBoardServer(std::string AFolder, QObject *AParent)
    : QTcpServer(AParent), FFolder(std::move(AFolder))
{}

bool TVirtualBoardServer::Start()
{
    return isListening() || listen(QHostAddress::LocalHost, 0);
}

std::string TVirtualBoardServer::Origin() const
{
    return "http://127.0.0.1:" + std::to_string(serverPort()) + "/";
}

QByteArray TVirtualBoardServer::Answer(const QByteArray &ARequestHead) const
{
    const QList<QByteArray> Words = ARequestHead.left(ARequestHead.indexOf("\r\n")).split(' ');
    if (Words.size() != 3 || !Words[2].startsWith("HTTP/1."))
        return Response("400 Bad Request", "text/plain", "bad request");
    if (Words[0] != "GET")
        return Response("405 Method Not Allowed", "text/plain", "only GET");
    if (!Words[1].startsWith('/'))
        return Response("400 Bad Request", "text/plain", "bad path");
    const QString Path = QString::fromUtf8(Words[1].mid(1));
    return do_File(Path.isEmpty() ? QStringLiteral("index.html") : Path);
}

QByteArray TVirtualBoardServer::do_File(const QString &APath) const
{
    if (!IsPageFile(APath))
        return Response("404 Not Found", "text/plain", "not found");
    QFile File(APath == ChannelScript ? ChannelResource : QString::fromStdString(FFolder) + APath);
    if (!File.open(QIODevice::ReadOnly)) {
        DebugOutput("TVirtualBoardServer - not found: " + APath.toStdString());
        return Response("404 Not Found", "text/plain", "not found");
    }
    return Response("200 OK", ContentType(APath), File.readAll());
}

void TVirtualBoardServer::incomingConnection(qintptr ASocket)
{
    auto *Socket = new QTcpSocket(this);
    if (!Socket->setSocketDescriptor(ASocket)) {
        delete Socket;
        return;
    }
    // Only the program's own browser is served, and it is on this machine.
    if (!Socket->peerAddress().isLoopback()) {
        Socket->abort();
        Socket->deleteLater();
        return;
    }
    auto *Head = new QByteArray;
    connect(Socket, &QObject::destroyed, this, [Head] { delete Head; });
    connect(Socket, &QTcpSocket::disconnected, Socket, &QObject::deleteLater);
    connect(Socket, &QTcpSocket::readyRead, Socket, [this, Socket, Head] {
        *Head += Socket->readAll();
        const qsizetype End = Head->indexOf("\r\n\r\n");
        if (End < 0 && Head->size() < HeadLimit)
            return;
        Socket->write(End < 0 ? Response("431 Request Header Fields Too Large", "text/plain", "too large")
                              : Answer(Head->left(End)));
        Head->clear();
        Socket->disconnectFromHost();
    });
    QTimer::singleShot(RequestTimeOutMs, Socket, [Socket] { Socket->abort(); });
}
