#include "web/UDPSocket.h"

#include "platform/DatagramSocket.h"
#include "support/DebugTools.h"
#include "support/SimpleThread.h"
#include "support/ZunaLibBase.h"

#include <cstring>
#include <stdexcept>

namespace {

constexpr int CIdleWait = 5;
constexpr int CHighestPort = 65535;

} // namespace

TUDPSocket::TUDPSocket() : FSendQueue(std::make_unique<TDynamicQueue>(true))
{
    FBuffer.assign(static_cast<std::size_t>(FBufferSize), 0);
    FMainThread = std::make_unique<TSimpleThread>("TUDPSocket.FMainThread",
                                                  TSimpleThreadEvent(this, &TUDPSocket::on_FMainThread_Execute));
    UnregisterThreadHandle(FMainThread->Handle());
    SetThreadPriorityOf(FMainThread->Handle(), ThreadPriorityTimeCritical);
    FRecvThread = std::make_unique<TSimpleThread>("TUDPSocket.FRecvThread",
                                                  TSimpleThreadEvent(this, &TUDPSocket::on_FRecvThread_Execute));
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
    // The worker waits one time-out at a time, so that it sees a stop or a queued datagram.
    const int Socket = OpenDatagramSocket(FBufferSize, FTimeOutRead, FTimeOutWrite);
    if (Socket < 0)
        throw std::runtime_error("Can't open Socket");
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
    if (!IsDottedIPv4(APacket.Host)) {
        DebugOutput("TUDPSocket.do_Send - Not a dotted IPv4 address: " + APacket.Host);
        return;
    }
    if (APacket.Port < 1 || APacket.Port > CHighestPort) {
        DebugOutput("TUDPSocket.do_Send - Port out of range: " + std::to_string(APacket.Port));
        return;
    }
    if (const int Error = SendDatagram(FSocket, APacket.Host, APacket.Port, APacket.Memory.Data,
                                       static_cast<std::size_t>(APacket.Memory.Size)))
        DebugOutput("TUDPSocket.do_Send - " + APacket.Host + ":" + std::to_string(APacket.Port) + ", "
                    + std::strerror(Error));
}

void TUDPSocket::do_Receive()
{
    const TReceivedDatagram Received = ReceiveDatagram(FSocket, FBuffer.data(), FBuffer.size());
    if (Received.Count == -2)
        throw std::runtime_error(std::strerror(Received.Error));
    if (Received.Count < 0)
        return;
    FRecvQueue.Push(new TPacketUDP(Received.Host, Received.Port, FBuffer.data(), static_cast<int>(Received.Count)));
}

bool TUDPSocket::do_Bind(int APort)
{
    return BindDatagramSocket(FSocket.load(), APort);
}

void TUDPSocket::do_Close()
{
    if (FSocket < 0)
        return;
    CloseDatagramSocket(FSocket);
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
