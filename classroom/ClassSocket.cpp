/*
 * Holds one QSslSocket and decides how it ends. Release clears the pointer first and cuts every
 * signal, so the owner hears nothing more. A connected, encrypted socket is then taken from its
 * parent and closed gracefully, to be deleted on disconnect or after FlushWithinMs. Any other
 * socket is aborted and deleted later.
 */
#include "classroom/ClassSocket.h"

#include <QTimer>
#include <utility>

namespace {

constexpr int FlushWithinMs = 2000;

} // namespace

TClassSocket::TClassSocket(QSslSocket *ASocket) : FSocket(ASocket)
{}

TClassSocket::~TClassSocket()
{
    Release(false);
}

QSslSocket *TClassSocket::Get() const
{
    return FSocket;
}

QSslSocket *TClassSocket::operator->() const
{
    return FSocket;
}

TClassSocket::operator bool() const
{
    return FSocket != nullptr;
}

void TClassSocket::Adopt(QSslSocket *ASocket)
{
    Release(false);
    FSocket = ASocket;
}

QSslSocket *TClassSocket::Take()
{
    return std::exchange(FSocket, nullptr);
}

void TClassSocket::Release(bool AFlush)
{
    QSslSocket *Socket = FSocket;
    FSocket = nullptr;
    if (!Socket)
        return;
    Socket->disconnect();
    if (AFlush && Socket->state() == QAbstractSocket::ConnectedState && Socket->isEncrypted()) {
        // Its owner may go at once (a class that ends); the goodbye still has to leave.
        Socket->setParent(nullptr);
        QObject::connect(Socket, &QAbstractSocket::disconnected, Socket, &QObject::deleteLater);
        // The socket is the timer's context, so if disconnected deletes it first, this lambda
        // never runs.
        QTimer::singleShot(FlushWithinMs, Socket, [Socket] {
            Socket->abort();
            Socket->deleteLater();
        });
        Socket->disconnectFromHost();
    } else {
        Socket->abort();
        Socket->deleteLater();
    }
}
