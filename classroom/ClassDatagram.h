#pragma once

#include <QHostAddress>
#include <string>

class QUdpSocket;
class TJsonData;

// The datagrams of a class's discovery: one JSON object each, of at most TClassLimits::MaxDatagram
// bytes, taken only from peers on the local network.
class TClassDatagram
{
public:
    // Takes waiting datagrams until one of the kind comes; false when none is left. Datagrams that
    // are too long, from a peer that is not allowed, not a JSON object, or of another kind are
    // dropped on the way.
    static bool Next(QUdpSocket &ASocket, const std::string &AKind, TJsonData &AMessage, QHostAddress &ASender,
                     quint16 &ASenderPort);
    static void Send(QUdpSocket &ASocket, const TJsonData &AMessage, const QHostAddress &AAddress, quint16 APort);
};
