/*
 * Listens on localhost at a port the system picks. For each connection it collects bytes until the
 * blank line that ends the headers, answers once from FPages and closes. The recorded path keeps
 * its query, but the page lookup and the content type ignore it. Each socket deletes itself once
 * disconnected.
 */
#include "common/PageServer.h"

#include <QTcpSocket>
#include <algorithm>
#include <memory>

namespace {

std::string ContentType(const std::string &APath)
{
    // The query is cut off before the extension test, so "/a.html?x=1" is served as HTML.
    const std::string Path = APath.substr(0, APath.find('?'));
    if (Path.ends_with(".html"))
        return "text/html; charset=utf-8";
    if (Path.ends_with(".js"))
        return "text/javascript";
    return "text/plain; charset=utf-8";
}

} // namespace

TPageServer::TPageServer(std::map<std::string, std::string> APages) : FPages(std::move(APages))
{
    // No port is given, so the system picks one and Url reads it back; if listen failed,
    // serverPort is 0.
    FServer.listen(QHostAddress::LocalHost);
    connect(&FServer, &QTcpServer::newConnection, this, &TPageServer::on_FServer_newConnection);
}

std::string TPageServer::Url(const std::string &APath) const
{
    return "http://127.0.0.1:" + std::to_string(FServer.serverPort()) + APath;
}

void TPageServer::SetPage(const std::string &APath, const std::string &ABody)
{
    FPages[APath] = ABody;
}

std::vector<std::string> TPageServer::Requests() const
{
    return FRequests;
}

bool TPageServer::WasRequested(const std::string &APath) const
{
    return std::find(FRequests.begin(), FRequests.end(), APath) != FRequests.end();
}

void TPageServer::on_FServer_newConnection()
{
    // Takes every pending connection, since one signal may stand for several.
    while (QTcpSocket *Socket = FServer.nextPendingConnection()) {
        connect(Socket, &QTcpSocket::disconnected, Socket, &QObject::deleteLater);
        // The buffer is shared with the lambda, so bytes from several readyRead calls build up for
        // this socket.
        auto Received = std::make_shared<QByteArray>();
        connect(Socket, &QTcpSocket::readyRead, this, [this, Socket, Received] {
            *Received += Socket->readAll();
            if (!Received->contains("\r\n\r\n"))
                return;
            // The path is the second space-separated word of the request line: "GET /a.html?x=1
            // HTTP/1.1" gives "/a.html?x=1". A line with no space gives an empty path.
            const QList<QByteArray> RequestLine = Received->left(Received->indexOf("\r\n")).split(' ');
            const std::string Path = RequestLine.size() > 1 ? RequestLine[1].toStdString() : "";
            FRequests.push_back(Path);
            const auto Page = FPages.find(Path.substr(0, Path.find('?')));
            const bool Found = Page != FPages.end();
            const std::string Body = Found ? Page->second : "not found";
            // Content-Length counts the bytes of Body, and Connection: close marks this single
            // reply as the last on the socket.
            Socket->write(QByteArray::fromStdString(std::string(Found ? "HTTP/1.1 200 OK" : "HTTP/1.1 404 Not Found")
                                                    + "\r\nContent-Type: " + ContentType(Path)
                                                    + "\r\nContent-Length: " + std::to_string(Body.size())
                                                    + "\r\nConnection: close\r\n\r\n" + Body));
            Socket->disconnectFromHost();
        });
    }
}
