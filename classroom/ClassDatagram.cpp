/*
 * Reads and writes the classroom's JSON messages over UDP. Next drains pending datagrams until one
 * is within the size limit, comes from an allowed peer and has the wanted Kind. Every datagram it
 * passes over is consumed, so a caller waiting for one kind loses any other kind that arrived
 * first.
 */
#include "classroom/ClassDatagram.h"

#include <QNetworkDatagram>
#include <QUdpSocket>

#include "classroom/ClassLimits.h"
#include "classroom/LocalNetwork.h"
#include "core/JsonData.h"

bool TClassDatagram::Next(QUdpSocket &ASocket, const std::string &AKind, TJsonData &AMessage, QHostAddress &ASender,
                          quint16 &ASenderPort)
{
    while (ASocket.hasPendingDatagrams()) {
        // One byte more than the limit tells a datagram over it from one just at it.
        const QNetworkDatagram Datagram = ASocket.receiveDatagram(TClassLimits::MaxDatagram + 1);
        const QByteArray Data = Datagram.data();
        // Oversized datagrams and foreign senders are dropped unread.
        if (Data.size() > TClassLimits::MaxDatagram || !TLocalNetwork::IsAllowedPeer(Datagram.senderAddress()))
            continue;
        // AMessage is overwritten even when its Kind does not match, so after false it may hold a
        // rejected message.
        AMessage.SetText(Data.toStdString());
        if (AMessage.Values("Kind") != AKind)
            continue;
        // The sender is set only when a match is found.
        ASender = Datagram.senderAddress();
        ASenderPort = quint16(Datagram.senderPort());
        return true;
    }
    return false;
}

void TClassDatagram::Send(QUdpSocket &ASocket, const TJsonData &AMessage, const QHostAddress &AAddress, quint16 APort)
{
    const std::string Text = AMessage.ExactText();
    ASocket.writeDatagram(Text.data(), qint64(Text.size()), AAddress, APort);
}
