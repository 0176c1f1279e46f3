#include "platform/DatagramSocket.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdint>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

timeval Milliseconds(int AValue)
{
    const int Value = std::max(AValue, 1);
    return timeval{Value / 1000, (Value % 1000) * 1000};
}

} // namespace

int OpenDatagramSocket(int ABufferSize, int AReadTimeOutMs, int AWriteTimeOutMs)
{
    const int Socket = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (Socket < 0)
        return -1;
    const timeval ReadTimeOut = Milliseconds(AReadTimeOutMs);
    const timeval WriteTimeOut = Milliseconds(AWriteTimeOutMs);
    ::setsockopt(Socket, SOL_SOCKET, SO_SNDBUF, &ABufferSize, sizeof(ABufferSize));
    ::setsockopt(Socket, SOL_SOCKET, SO_RCVBUF, &ABufferSize, sizeof(ABufferSize));
    ::setsockopt(Socket, SOL_SOCKET, SO_RCVTIMEO, &ReadTimeOut, sizeof(ReadTimeOut));
    ::setsockopt(Socket, SOL_SOCKET, SO_SNDTIMEO, &WriteTimeOut, sizeof(WriteTimeOut));
    return Socket;
}

bool BindDatagramSocket(int AHandle, int APort)
{
    sockaddr_in Local{};
    Local.sin_family = AF_INET;
    Local.sin_addr.s_addr = htonl(INADDR_ANY);
    Local.sin_port = htons(static_cast<std::uint16_t>(APort));
    return ::bind(AHandle, reinterpret_cast<const sockaddr *>(&Local), sizeof(Local)) == 0;
}

void CloseDatagramSocket(int AHandle)
{
    ::close(AHandle);
}

bool IsDottedIPv4(const std::string &AHost)
{
    in_addr Address{};
    return ::inet_pton(AF_INET, AHost.c_str(), &Address) == 1;
}

int SendDatagram(int AHandle, const std::string &AHost, int APort, const void *AData, std::size_t ASize)
{
    sockaddr_in Peer{};
    Peer.sin_family = AF_INET;
    if (::inet_pton(AF_INET, AHost.c_str(), &Peer.sin_addr) != 1)
        return EINVAL;
    Peer.sin_port = htons(static_cast<std::uint16_t>(APort));
    if (::sendto(AHandle, AData, ASize, 0, reinterpret_cast<const sockaddr *>(&Peer), sizeof(Peer)) < 0)
        return errno;
    return 0;
}

TReceivedDatagram ReceiveDatagram(int AHandle, char *ABuffer, std::size_t ASize)
{
    TReceivedDatagram Result;
    sockaddr_in Peer{};
    socklen_t PeerSize = sizeof(Peer);
    const ssize_t Count = ::recvfrom(AHandle, ABuffer, ASize, 0, reinterpret_cast<sockaddr *>(&Peer), &PeerSize);
    if (Count < 0) {
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            Result.Count = -2;
            Result.Error = errno;
        }
        return Result;
    }
    char Host[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &Peer.sin_addr, Host, sizeof(Host));
    Result.Count = static_cast<long>(Count);
    Result.Host = Host;
    Result.Port = ntohs(Peer.sin_port);
    return Result;
}
