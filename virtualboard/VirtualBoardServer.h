#pragma once

#include <QTcpServer>

#include <string>

// Serves the virtual board's page and its files to the program's own browser, on the loopback
// address only, with the headers that make the page cross-origin isolated (the VM shares
// memory between the page and its worker, which browsers allow only there). Only GET of a
// file inside the page's folder is answered; nothing else is ever read.
class TVirtualBoardServer : public QTcpServer
{
    Q_OBJECT

public:
    // AFolder holds the page; it ends with "/".
    explicit TVirtualBoardServer(std::string AFolder, QObject *AParent = nullptr);

    // Starts listening on a free loopback port; false when no port could be had.
    bool Start();
    // "http://127.0.0.1:PORT/", the origin of every file served.
    std::string Origin() const;
    const std::string &Folder() const { return FFolder; }

    // The answer to one request (its head, up to the blank line): the whole response.
    QByteArray Answer(const QByteArray &ARequestHead) const;

protected:
    void incomingConnection(qintptr ASocket) override;

private:
    QByteArray do_File(const QString &APath) const;

    std::string FFolder;
};
