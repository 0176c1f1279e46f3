#include "web/UDPSocket.h"

#include "support/DebugTools.h"
#include "support/SimpleThread.h"
#include "support/ZunaLibBase.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int CIdleWait = 5;
constexpr int CHighestPort = 65535;

// A time-out of 0 would make the socket wait for ever, and the worker with it, so the shortest
// time-out is one millisecond.
timeval Milliseconds(int AValue)
{
    const int Value = std::max(AValue, 1);
    return timeval{Value / 1000, (Value % 1000) * 1000};
}

} // namespace

TUDPSocket::TUDPSocket()
    : FSendQueue(std::make_unique<TDynamicQueue>(true))
{
    FBuffer.assign(static_cast<std::size_t>(FBufferSize), 0);
    FMainThread = std::make_unique<TSimpleThread>(
        "TUDPSocket.FMainThread", TSimpleThreadEvent(this, &TUDPSocket::on_FMainThread_Execute));
    UnregisterThreadHandle(FMainThread->Handle());
    SetThreadPriorityOf(FMainThread->Handle(), ThreadPriorityTimeCritical);
    FRecvThread = std::make_unique<TSimpleThread>(
        "TUDPSocket.FRecvThread", TSimpleThreadEvent(this, &TUDPSocket::on_FRecvThread_Execute));
}

TUDPSocket::~TUDPSocket()
{
    Stop();
    // The worker is abandoned at once; its owner still waits for the body to leave before the
    // queues and the buffer it reaches go away.
    FMainThread->TerminateNow();
    FMainThread.reset();
    // The dispatcher sleeps in Pop: an empty packet wakes it to see that it is terminated.
    FRecvThread->Terminate();
    FRecvQueue.Push(nullptr);
    FRecvThread.reset();
    FSendQueue->Clear([](void *AItem) { delete static_cast<TPacketUDP *>(AItem); });
    TPacketUDP *Left = nullptr;
    while (FRecvQueue.Get(Left))
        delete Left;
}

void TUDPSocket::Start(bool ANeedBinding)
{
    Stop();
    const auto Lock = CallerLock();
    FIsServer = ANeedBinding;
    const int Socket = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (Socket < 0)
        throw std::runtime_error("Can't open Socket");
    const timeval ReadTimeOut = Milliseconds(FTimeOutRead);
    const timeval WriteTimeOut = Milliseconds(FTimeOutWrite);
    setsockopt(Socket, SOL_SOCKET, SO_SNDBUF, &FBufferSize, sizeof(FBufferSize));
    setsockopt(Socket, SOL_SOCKET, SO_RCVBUF, &FBufferSize, sizeof(FBufferSize));
    setsockopt(Socket, SOL_SOCKET, SO_RCVTIMEO, &ReadTimeOut, sizeof(ReadTimeOut));
    setsockopt(Socket, SOL_SOCKET, SO_SNDTIMEO, &WriteTimeOut, sizeof(WriteTimeOut));
    FSocket = Socket;
    if (!ANeedBinding)
        return;

    bool Bound = false;
    if (FPort != 0) {
        Bound = do_Bind(FPort);
    } else {
        // Downward from 65534; the last try, port 0, lets the system choose.
        FPort = CHighestPort;
        do {
            --FPort;
            Bound = do_Bind(FPort);
        } while (!Bound && FPort > 0);
    }
    FActive = Bound;
    if (!Bound)
        throw std::runtime_error("The port is already using.");
}

void TUDPSocket::Stop()
{
    const auto Lock = CallerLock();
    FActive = false;
    FIsServer = false;
    do_Close();
}

void TUDPSocket::SendTo(const std::string &AHost, int APort, const void *AData, int ASize)
{
    if (FSocket < 0)
        return;
    FSendQueue->Push(new TPacketUDP(AHost, APort, AData, ASize));
}

void TUDPSocket::SendTo(const std::string &AHost, int APort, const std::string &AText)
{
    const std::vector<std::uint8_t> Bytes = TextToBytes(AText);
    SendTo(AHost, APort, Bytes.data(), static_cast<int>(Bytes.size()));
}

void TUDPSocket::SetBufferSize(int AValue)
{
    if (AValue < 1)
        throw std::invalid_argument("TUDPSocket.SetBufferSize - the size must be at least one byte");
    const auto Lock = CallerLock();
    CheckClosed();
    FBufferSize = AValue;
    FBuffer.assign(static_cast<std::size_t>(AValue), 0);
}

void TUDPSocket::SetPort(int AValue)
{
    if (AValue < 0 || AValue > CHighestPort)
        throw std::invalid_argument("TUDPSocket.SetPort - not a port: " + std::to_string(AValue));
    const auto Lock = CallerLock();
    CheckClosed();
    FPort = AValue;
}

TUDPReceivedEvent TUDPSocket::OnReceived() const
{
    std::lock_guard<std::mutex> Lock(FOnReceivedLock);
    return FOnReceived;
}

void TUDPSocket::SetOnReceived(TUDPReceivedEvent AValue)
{
    std::lock_guard<std::mutex> Lock(FOnReceivedLock);
    FOnReceived = std::move(AValue);
}

void TUDPSocket::on_FMainThread_Execute(TSimpleThread *AThread)
{
    while (!AThread->Terminated())
        if (!do_Pass())
            AThread->Sleep(CIdleWait);
}

void TUDPSocket::on_FRecvThread_Execute(TSimpleThread *AThread)
{
    while (!AThread->Terminated()) {
        const std::unique_ptr<TPacketUDP> Packet(FRecvQueue.Pop());
        const TUDPReceivedEvent Handler = OnReceived();
        if (!Packet || !Handler)
            continue;
        try {
            Handler(Packet->Host, Packet->Port, Packet->Memory.Data, Packet->Memory.Size);
        } catch (const std::exception &E) {
            DebugOutput(std::string("TUDPSocket.on_FRecvThread_Execute - ") + E.what());
        }
    }
}

// One step of the worker: a queued datagram goes out first, otherwise it waits one receive
// time-out for an incoming one. Answers false when the worker should rest.
bool TUDPSocket::do_Pass()
{
    if (FCallersWaiting > 0)
        return false;
    std::lock_guard<std::mutex> Lock(FSocketLock);
    if (FSocket < 0 || !FIsServer)
        return false;
    try {
        void *Item = nullptr;
        if (FSendQueue->Pop(Item)) {
            const std::unique_ptr<TPacketUDP> Packet(static_cast<TPacketUDP *>(Item));
            do_Send(*Packet);
        } else {
            do_Receive();
        }
        return true;
    } catch (const std::exception &E) {
        DebugOutput(std::string("TUDPSocket.do_Pass - ") + E.what());
        return false;
    }
}

// Send failures are logged and the datagram dropped; a port outside 1..65535 would otherwise be
// cut to 16 bits and reach some other port.
void TUDPSocket::do_Send(const TPacketUDP &APacket)
{
    sockaddr_in Peer{};
    Peer.sin_family = AF_INET;
    if (inet_pton(AF_INET, APacket.Host.c_str(), &Peer.sin_addr) != 1) {
        DebugOutput("TUDPSocket.do_Send - Not a dotted IPv4 address: " + APacket.Host);
        return;
    }
    if (APacket.Port < 1 || APacket.Port > CHighestPort) {
        DebugOutput("TUDPSocket.do_Send - Port out of range: " + std::to_string(APacket.Port));
        return;
    }
    Peer.sin_port = htons(static_cast<std::uint16_t>(APacket.Port));
    if (sendto(FSocket, APacket.Memory.Data, static_cast<std::size_t>(APacket.Memory.Size), 0,
               reinterpret_cast<const sockaddr *>(&Peer), sizeof(Peer)) < 0)
        DebugOutput("TUDPSocket.do_Send - " + APacket.Host + ":" + std::to_string(APacket.Port) + ", " +
                    std::strerror(errno));
}

void TUDPSocket::do_Receive()
{
    sockaddr_in Peer{};
    socklen_t PeerSize = sizeof(Peer);
    const ssize_t Count = recvfrom(FSocket, FBuffer.data(), FBuffer.size(), 0, reinterpret_cast<sockaddr *>(&Peer),
                                   &PeerSize);
    if (Count < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
            return;
        throw std::runtime_error(std::strerror(errno));
    }
    char Host[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &Peer.sin_addr, Host, sizeof(Host));
    FRecvQueue.Push(new TPacketUDP(Host, ntohs(Peer.sin_port), FBuffer.data(), static_cast<int>(Count)));
}

bool TUDPSocket::do_Bind(int APort)
{
    sockaddr_in Local{};
    Local.sin_family = AF_INET;
    Local.sin_addr.s_addr = htonl(INADDR_ANY);
    Local.sin_port = htons(static_cast<std::uint16_t>(APort));
    return ::bind(FSocket.load(), reinterpret_cast<const sockaddr *>(&Local), sizeof(Local)) == 0;
}

void TUDPSocket::do_Close()
{
    if (FSocket < 0)
        return;
    close(FSocket);
    FSocket = -1;
}

// The worker takes the lock again right after each pass; a caller announces itself first so
// that the worker rests and lets it in.
std::unique_lock<std::mutex> TUDPSocket::CallerLock()
{
    ++FCallersWaiting;
    std::unique_lock<std::mutex> Lock(FSocketLock);
    --FCallersWaiting;
    return Lock;
}

void TUDPSocket::CheckClosed() const
{
    if (FSocket >= 0)
        throw std::runtime_error("Socket has opened.  Close it before you change this property.");
}
