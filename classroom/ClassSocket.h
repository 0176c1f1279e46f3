#pragma once

#include <QSslSocket>

// Owns one TLS socket of a class (whose parent, if any, deletes it when it goes first). Letting it go leaves it alive
// until what was written to it went out (a refusal, a goodbye), for two seconds at most, and then deletes it: the owner
// forgets the connection at once and is told nothing more of it.
class TClassSocket
{
public:
    TClassSocket() = default;
    explicit TClassSocket(QSslSocket *ASocket);
    TClassSocket(const TClassSocket &) = delete;
    TClassSocket &operator=(const TClassSocket &) = delete;
    ~TClassSocket();

    QSslSocket *Get() const;
    QSslSocket *operator->() const;
    explicit operator bool() const;
    // Takes ASocket, letting the one held before go at once.
    void Adopt(QSslSocket *ASocket);
    // Hands the socket over to the caller, who owns it from then on.
    QSslSocket *Take();
    // Lets the socket go: flushed first when AFlush and it is connected, else closed at once.
    void Release(bool AFlush);

private:
    QSslSocket *FSocket = nullptr;
};
