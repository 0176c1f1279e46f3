#pragma once

#include "support/DynamicQueue.h"
#include "support/SuspensionQueue.h"
#include "web/PacketUDP.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TSimpleThread;

// Called on the dispatch thread for every datagram received; AData holds ASize bytes.
using TUDPReceivedEvent = std::function<void(const std::string &APeerIP, int APeerPort, const void *AData, int ASize)>;

// An IPv4 UDP endpoint: one worker thread sends the queued datagrams and receives incoming ones,
// a second thread hands what arrived to OnReceived.
class TUDPSocket
{
public:
    TUDPSocket();
    TUDPSocket(const TUDPSocket &) = delete;
    TUDPSocket &operator=(const TUDPSocket &) = delete;
    ~TUDPSocket();

    // Opens the socket and, with ANeedBinding, binds it (to Port, or to the highest free port
    // at or below 65534 when Port is 0). Throws std::runtime_error when it cannot.
    void Start(bool ANeedBinding);
    void Stop();
    // Queues a copy of the bytes while the socket is open; drops them while it is closed.
    void SendTo(const std::string &AHost, int APort, const void *AData, int ASize);
    void SendTo(const std::string &AHost, int APort, const std::string &AText);

    int BufferSize() const { return FBufferSize; }
    void SetBufferSize(int AValue);
    int Port() const { return FPort; }
    void SetPort(int AValue);
    bool Active() const { return FActive; }
    bool IsServer() const { return FIsServer; }
    int TimeOutRead() const { return FTimeOutRead; }
    void SetTimeOutRead(int AValue) { FTimeOutRead = AValue; }
    int TimeOutWrite() const { return FTimeOutWrite; }
    void SetTimeOutWrite(int AValue) { FTimeOutWrite = AValue; }
    TUDPReceivedEvent OnReceived() const;
    void SetOnReceived(TUDPReceivedEvent AValue);

private:
    void on_FMainThread_Execute(TSimpleThread *AThread);
    void on_FRecvThread_Execute(TSimpleThread *AThread);
    bool do_Pass();
    void do_Send(const TPacketUDP &APacket);
    void do_Receive();
    bool do_Bind(int APort);
    void do_Close();
    void CheckClosed() const;
    std::unique_lock<std::mutex> CallerLock();

    // Held around opening, closing and every send or receive, so that the worker never uses a
    // descriptor that has been closed (and perhaps reused) under it.
    std::mutex FSocketLock;
    std::atomic<int> FCallersWaiting{0};
    std::atomic<int> FSocket{-1};
    std::unique_ptr<TDynamicQueue> FSendQueue;
    TSuspensionQueue<TPacketUDP *> FRecvQueue;
    std::vector<char> FBuffer;
    int FBufferSize = 1024 * 1024;
    int FPort = 0;
    std::atomic<bool> FActive{false};
    mutable std::mutex FOnReceivedLock;
    TUDPReceivedEvent FOnReceived;
    int FTimeOutRead = 1;
    int FTimeOutWrite = 5;
    std::atomic<bool> FIsServer{false};
    std::unique_ptr<TSimpleThread> FMainThread;
    std::unique_ptr<TSimpleThread> FRecvThread;
};
