/*
 * Wraps IPv4 UDP sockets behind int handles for Windows and POSIX systems. Each system supplies
 * the same small helpers for start-up, handle conversion, time-outs, error numbers and closing,
 * and the shared functions below are written once against them. OpenDatagramSocket makes and
 * configures a socket and gives it out as an int, and every later call turns that int back into
 * the system's socket type. Receive failures are sorted into "nothing came" and real errors, and
 * every error leaves as a C library error number.
 */
#include "platform/DatagramSocket.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>

#ifdef _WIN32

#include "platform/ErrorNumber.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <mswsock.h>

#ifndef SIO_UDP_CONNRESET
// Defined here only when the system headers lack this control code.
#define SIO_UDP_CONNRESET _WSAIOW(IOC_VENDOR, 12)
#endif

namespace {

using TSocket = SOCKET;
using TAddressSize = int;
using TTimeOut = DWORD;
constexpr TSocket NoSocket = INVALID_SOCKET;

// Winsock is started once for the process and stays started until it ends.
bool SocketsReady()
{
    // A function-local static runs its initializer once, even with several threads, so a failed
    // start is cached and never retried.
    static const bool Started = [] {
        WSADATA Data{};
        return WSAStartup(MAKEWORD(2, 2), &Data) == 0;
    }();
    return Started;
}

// Sockets travel as int: the system keeps its handles within 32 bits so that they can be handed
// between 32- and 64-bit processes.
TSocket SystemSocket(int AHandle)
{
    // Going through unsigned zero-extends the 32-bit value into the wider SOCKET instead of
    // sign-extending it.
    return static_cast<TSocket>(static_cast<unsigned>(AHandle));
}

TTimeOut TimeOut(int AMilliseconds)
{
    // Winsock takes plain milliseconds, where 0 means wait for ever, so 0 or less becomes 1.
    return static_cast<TTimeOut>(std::max(AMilliseconds, 1));
}

int SocketError()
{
    // Mapped to errno so callers see the same numbers on every system.
    return ErrorNumberOf(static_cast<unsigned long>(WSAGetLastError()));
}

// A receive that ended for want of a datagram, not for a failure. A datagram sent earlier that
// found no listener is no failure either: the reset it brings back is ignored.
bool NothingCame()
{
    const int Error = WSAGetLastError();
    return Error == WSAETIMEDOUT || Error == WSAEWOULDBLOCK || Error == WSAEINTR || Error == WSAECONNRESET;
}

// A datagram that found no listener would otherwise fail the next receive with a reset, which
// no POSIX system reports for a socket without a peer.
void IgnoreUnreachablePeers(TSocket ASocket)
{
    // FALSE turns reporting off. The call's result is not checked; NothingCame treats the reset as
    // no datagram in any case.
    BOOL Report = FALSE;
    DWORD Returned = 0;
    ::WSAIoctl(ASocket, SIO_UDP_CONNRESET, &Report, sizeof(Report), nullptr, 0, &Returned, nullptr, nullptr);
}

void CloseSocket(TSocket ASocket)
{
    ::closesocket(ASocket);
}

} // namespace

#else

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using TSocket = int;
using TAddressSize = socklen_t;
using TTimeOut = timeval;
constexpr TSocket NoSocket = -1;

bool SocketsReady()
{
    return true;
}

TSocket SystemSocket(int AHandle)
{
    return AHandle;
}

TTimeOut TimeOut(int AMilliseconds)
{
    const int Value = std::max(AMilliseconds, 1);
    // For example, 1500 ms gives {1 s, 500000 us}, and 0 is clamped to 1 ms, giving {0, 1000}.
    return timeval{Value / 1000, (Value % 1000) * 1000};
}

int SocketError()
{
    return errno;
}

bool NothingCame()
{
    // A receive time-out shows as EAGAIN or EWOULDBLOCK, which may differ, and a signal as EINTR.
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
}

void IgnoreUnreachablePeers(TSocket)
{}

void CloseSocket(TSocket ASocket)
{
    ::close(ASocket);
}

} // namespace

#endif

namespace {

// Windows wants const char * and POSIX const void *, so the char cast fits both. The result is
// ignored, so a refused value leaves the system's default in place.
void SetOption(TSocket ASocket, int AName, const void *AValue, std::size_t ASize)
{
    ::setsockopt(ASocket, SOL_SOCKET, AName, static_cast<const char *>(AValue), static_cast<TAddressSize>(ASize));
}

} // namespace

int OpenDatagramSocket(int ABufferSize, int AReadTimeOutMs, int AWriteTimeOutMs)
{
    if (!SocketsReady())
        return -1;
    const TSocket Socket = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (Socket == NoSocket)
        return -1;
    const TTimeOut ReadTimeOut = TimeOut(AReadTimeOutMs);
    const TTimeOut WriteTimeOut = TimeOut(AWriteTimeOutMs);
    SetOption(Socket, SO_SNDBUF, &ABufferSize, sizeof(ABufferSize));
    SetOption(Socket, SO_RCVBUF, &ABufferSize, sizeof(ABufferSize));
    // This time-out is how long ReceiveDatagram blocks before answering -1.
    SetOption(Socket, SO_RCVTIMEO, &ReadTimeOut, sizeof(ReadTimeOut));
    SetOption(Socket, SO_SNDTIMEO, &WriteTimeOut, sizeof(WriteTimeOut));
    IgnoreUnreachablePeers(Socket);
    return static_cast<int>(Socket);
}

bool BindDatagramSocket(int AHandle, int APort)
{
    sockaddr_in Local{};
    Local.sin_family = AF_INET;
    Local.sin_addr.s_addr = htonl(INADDR_ANY);
    // The port is cut to 16 bits; 0 lets the system pick one.
    Local.sin_port = htons(static_cast<std::uint16_t>(APort));
    return ::bind(SystemSocket(AHandle), reinterpret_cast<const sockaddr *>(&Local), sizeof(Local)) == 0;
}

bool SetDatagramTimeToLive(std::intptr_t ADescriptor, int AHops)
{
    // The descriptor may come from a library, so this may be the process's first Winsock call.
    if (!SocketsReady())
        return false;
    const int Hops = AHops;
    // Used directly as the system's socket, not through SystemSocket.
    return ::setsockopt(static_cast<TSocket>(ADescriptor), IPPROTO_IP, IP_TTL, reinterpret_cast<const char *>(&Hops),
                        sizeof(Hops))
           == 0;
}

void CloseDatagramSocket(int AHandle)
{
    CloseSocket(SystemSocket(AHandle));
}

bool IsDottedIPv4(const std::string &AHost)
{
    in_addr Address{};
    // SocketsReady comes first because inet_pton is part of Winsock on Windows.
    return SocketsReady() && ::inet_pton(AF_INET, AHost.c_str(), &Address) == 1;
}

int SendDatagram(int AHandle, const std::string &AHost, int APort, const void *AData, std::size_t ASize)
{
    sockaddr_in Peer{};
    Peer.sin_family = AF_INET;
    // A host name is not resolved. Anything not in dotted form gets EINVAL and nothing is sent.
    if (::inet_pton(AF_INET, AHost.c_str(), &Peer.sin_addr) != 1)
        return EINVAL;
    Peer.sin_port = htons(static_cast<std::uint16_t>(APort));
    if (::sendto(SystemSocket(AHandle), static_cast<const char *>(AData), ASize, 0,
                 reinterpret_cast<const sockaddr *>(&Peer), sizeof(Peer))
        < 0)
        return SocketError();
    return 0;
}

TReceivedDatagram ReceiveDatagram(int AHandle, char *ABuffer, std::size_t ASize)
{
    TReceivedDatagram Result;
    sockaddr_in Peer{};
    TAddressSize PeerSize = sizeof(Peer);
    const auto Count =
        ::recvfrom(SystemSocket(AHandle), ABuffer, ASize, 0, reinterpret_cast<sockaddr *>(&Peer), &PeerSize);
    // Result starts with Count -1, so a time-out answers -1 with no host.
    if (Count < 0) {
        if (!NothingCame()) {
            Result.Count = -2;
            Result.Error = SocketError();
        }
        return Result;
    }
    // Sized for the longest dotted address plus its NUL. Zero-filled, it leaves Host empty if
    // inet_ntop fails.
    char Host[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &Peer.sin_addr, Host, sizeof(Host));
    Result.Count = static_cast<long>(Count);
    Result.Host = Host;
    Result.Port = ntohs(Peer.sin_port);
    return Result;
}
