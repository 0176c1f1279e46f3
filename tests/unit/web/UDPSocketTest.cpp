/*
 * Exercises TUDPSocket against TLoopbackPeer, a raw socket on the other end. The tests cover
 * sending in order and receiving through the OnReceived callback on a separate thread. They check
 * that the socket binds below a port that is already held, what messages its failures raise, and
 * that it drops datagrams it cannot send or is given while closed. Port and buffer size change
 * only while the socket is stopped. Several tests read TDebugCapture for the lines logged on drops
 * and on the receive thread's end.
 */
#include "web/UDPSocket.h"

#include "common/DebugCapture.h"
#include "common/Wait.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A plain UDP socket on the loopback address (or on every address, to hold a port), standing
// in for the peer at the other end.
class TLoopbackPeer
{
public:
    // Port 0 lets the system choose, and getsockname then reads back the port actually bound so
    // Port() reports it. Passing INADDR_ANY with a given port holds that port on every address,
    // which the tests use to make a port taken.
    explicit TLoopbackPeer(int APort = 0, in_addr_t AAddress = htonl(INADDR_LOOPBACK))
        : FSocket(socket(AF_INET, SOCK_DGRAM, 0))
    {
        sockaddr_in Local{};
        Local.sin_family = AF_INET;
        Local.sin_addr.s_addr = AAddress;
        Local.sin_port = htons(static_cast<uint16_t>(APort));
        if (FSocket < 0 || bind(FSocket, reinterpret_cast<sockaddr *>(&Local), sizeof(Local)) != 0)
            throw std::runtime_error("the test peer cannot bind");
        socklen_t Size = sizeof(Local);
        getsockname(FSocket, reinterpret_cast<sockaddr *>(&Local), &Size);
        FPort = ntohs(Local.sin_port);
    }
    ~TLoopbackPeer() { close(FSocket); }

    int Port() const { return FPort; }

    void Send(int APort, const std::string &ABytes) const
    {
        sockaddr_in Peer{};
        Peer.sin_family = AF_INET;
        Peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        Peer.sin_port = htons(static_cast<uint16_t>(APort));
        sendto(FSocket, ABytes.data(), ABytes.size(), 0, reinterpret_cast<sockaddr *>(&Peer), sizeof(Peer));
    }

    // The next datagram and its sender's port; none when nothing comes within a few seconds.
    std::optional<std::pair<std::string, int>> Receive() const
    {
        // Waits up to 5000 ms, and a timeout or poll error returns none.
        pollfd Wait{FSocket, POLLIN, 0};
        if (poll(&Wait, 1, 5000) != 1)
            return std::nullopt;
        // 70000 bytes is more than any IPv4 UDP payload (at most 65507), so no datagram is cut
        // short; the string is then resized to the received count.
        std::string Buffer(70000, '\0');
        sockaddr_in Peer{};
        socklen_t Size = sizeof(Peer);
        const ssize_t Count =
            recvfrom(FSocket, Buffer.data(), Buffer.size(), 0, reinterpret_cast<sockaddr *>(&Peer), &Size);
        if (Count < 0)
            return std::nullopt;
        Buffer.resize(static_cast<std::size_t>(Count));
        return std::make_pair(Buffer, int(ntohs(Peer.sin_port)));
    }

private:
    int FSocket;
    int FPort = 0;
};

// Byte i is i * 7 mod 256. Because 7 and 256 share no factor, every byte value appears within 256
// bytes, and zeros recur inside the data: index 37 gives 259 % 256 = 3.
std::string Binary(std::size_t ASize)
{
    std::string Result(ASize, '\0');
    for (std::size_t Index = 0; Index < ASize; ++Index)
        Result[Index] = static_cast<char>(Index * 7 % 256);
    return Result;
}

// The payloads are ASCII, multi-byte UTF-8, an empty datagram, an embedded NUL with CR LF, and
// 60000 binary bytes near the UDP limit. The explicit length 5 keeps the NUL, which the char
// pointer constructor would stop at.
const std::vector<std::string> CPayloads = {"hello", "안녕하세요 보드", "", std::string("a\0b\r\n", 5), Binary(60000)};

TEST(UDPSocket, DatagramsReachTheAddressedPeerInOrder)
{
    TLoopbackPeer Peer;
    TUDPSocket Socket;
    Socket.Start(true);
    ASSERT_TRUE(Socket.Active());
    EXPECT_TRUE(Socket.IsServer());
    EXPECT_GT(Socket.Port(), 0);
    EXPECT_LE(Socket.Port(), 65534);
    for (const std::string &Payload : CPayloads)
        Socket.SendTo("127.0.0.1", Peer.Port(), Payload);
    for (const std::string &Payload : CPayloads) {
        const auto Got = Peer.Receive();
        ASSERT_TRUE(Got.has_value());
        EXPECT_EQ(Got->first, Payload);
        // The sender port the peer sees equals Socket.Port(), so sends leave from the bound socket
        // itself.
        EXPECT_EQ(Got->second, Socket.Port());
    }
}

// What the dispatch thread handed over.
struct TReceived {
    std::string Host;
    int Port;
    std::string Bytes;
};

TEST(UDPSocket, ReceivedDatagramsReachTheCallbackWithTheirPeer)
{
    std::mutex Lock;
    std::vector<TReceived> Received;
    TUDPSocket Socket;
    // The callback runs on the dispatch thread, so Received is guarded by Lock both here and
    // wherever the test reads it.
    Socket.SetOnReceived([&](const std::string &AHost, int APort, const void *AData, int ASize) {
        std::lock_guard<std::mutex> Guard(Lock);
        Received.push_back(
            {AHost, APort, std::string(static_cast<const char *>(AData), static_cast<std::size_t>(ASize))});
    });
    Socket.Start(true);
    TLoopbackPeer Peer;
    for (const std::string &Payload : CPayloads)
        Peer.Send(Socket.Port(), Payload);
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard<std::mutex> Guard(Lock);
        return Received.size() == CPayloads.size();
    }));
    std::lock_guard<std::mutex> Guard(Lock);
    // Datagrams are expected in sending order, each reported with the loopback host and the peer's
    // own port.
    for (std::size_t Index = 0; Index < CPayloads.size(); ++Index) {
        EXPECT_EQ(Received[Index].Host, "127.0.0.1");
        EXPECT_EQ(Received[Index].Port, Peer.Port());
        EXPECT_EQ(Received[Index].Bytes, CPayloads[Index]);
    }
}

TEST(UDPSocket, BindsBelowAPortThatIsTaken)
{
    TUDPSocket Socket;
    Socket.Start(true);
    const int First = Socket.Port();
    // Stop frees the port. SetPort(0) then asks for a fresh choice, and with First held on every
    // address the socket binds to a lower number instead of failing.
    Socket.Stop();
    EXPECT_FALSE(Socket.Active());
    Socket.SetPort(0);
    TLoopbackPeer Holder(First, htonl(INADDR_ANY));
    Socket.Start(true);
    EXPECT_TRUE(Socket.Active());
    EXPECT_LT(Socket.Port(), First);
    EXPECT_GT(Socket.Port(), 0);
}

// Each case leaves the socket with a failure to report; the message is the one users see.
struct TErrorCase {
    const char *Name;
    void (*Act)(TUDPSocket &ASocket, int AHeldPort);
    const char *Message;
};

// Each Act receives the port a holder keeps taken, though only the first case uses it. A port
// above 65535 is refused by SetPort at once, without any Start.
const TErrorCase CErrorCases[] = {
    {"binding a port in use",
     [](TUDPSocket &S, int AHeld) {
         S.SetPort(AHeld);
         S.Start(true);
     },
     "The port is already using."},
    {"changing the port while bound",
     [](TUDPSocket &S, int) {
         S.Start(true);
         S.SetPort(5000);
     },
     "Socket has opened.  Close it before you change this property."},
    {"changing the buffer while open",
     [](TUDPSocket &S, int) {
         S.Start(false);
         S.SetBufferSize(4096);
     },
     "Socket has opened.  Close it before you change this property."},
    {"a port beyond 65535", [](TUDPSocket &S, int) { S.SetPort(70000); }, "TUDPSocket.SetPort - not a port: 70000"},
};

TEST(UDPSocket, FailuresReportTheirMessage)
{
    for (const TErrorCase &Case : CErrorCases) {
        SCOPED_TRACE(Case.Name);
        // A fresh holder and socket for each case keep one case's bound port from affecting the
        // next.
        TLoopbackPeer Holder(0, htonl(INADDR_ANY));
        TUDPSocket Socket;
        try {
            Case.Act(Socket, Holder.Port());
            // Reached only when Act returned without throwing.
            ADD_FAILURE() << "no error raised";
        } catch (const std::exception &E) {
            EXPECT_STREQ(E.what(), Case.Message);
        }
    }
}

TEST(UDPSocket, PropertiesChangeOnceClosed)
{
    TUDPSocket Socket;
    // Start(false) leaves Active false, yet the socket still counts as open, as the buffer error
    // case shows, so Stop is needed before the setters succeed.
    Socket.Start(false);
    EXPECT_FALSE(Socket.Active());
    Socket.Stop();
    Socket.SetBufferSize(4096);
    TLoopbackPeer Holder(0, htonl(INADDR_ANY));
    const int Free = Holder.Port();
    Socket.SetPort(Free);
    EXPECT_EQ(Socket.BufferSize(), 4096);
    EXPECT_EQ(Socket.Port(), Free);
}

TEST(UDPSocket, UnsendableDatagramsAreDroppedAndTheNextOneArrives)
{
    // Each case sends one datagram that must be dropped with a logged reason, then a good one.
    // Receiving "kept" first shows that the bad send neither reached the peer nor blocked later
    // sends. A host must be four-part dotted IPv4, and both port 0 and port 65537 are refused.
    const struct {
        const char *Name;
        std::string Host;
        bool PeerPort;
        int Port;
        const char *Logged;
    } Cases[] = {
        {"a host name", "localhost", true, 0, "Not a dotted IPv4 address: localhost"},
        {"a short form", "127.1", true, 0, "Not a dotted IPv4 address: 127.1"},
        {"a port too large", "127.0.0.1", false, 65536 + 1, "Port out of range: 65537"},
        {"port zero", "127.0.0.1", false, 0, "Port out of range: 0"},
    };
    TLoopbackPeer Peer;
    TUDPSocket Socket;
    Socket.Start(true);
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TDebugCapture Capture;
        Socket.SendTo(Case.Host, Case.PeerPort ? Peer.Port() : Case.Port, std::string("lost"));
        Socket.SendTo("127.0.0.1", Peer.Port(), std::string("kept"));
        const auto Got = Peer.Receive();
        ASSERT_TRUE(Got.has_value());
        EXPECT_EQ(Got->first, "kept");
        EXPECT_TRUE(Capture.Contains(std::string("[Zuna] TUDPSocket.do_Send - ") + Case.Logged));
    }
}

TEST(UDPSocket, ClosedSocketDropsWhatItIsGiven)
{
    TLoopbackPeer Peer;
    TUDPSocket Socket;
    // Sends before Start and after Stop are dropped, so the first datagram the peer receives is
    // the one sent while bound.
    Socket.SendTo("127.0.0.1", Peer.Port(), std::string("before start"));
    Socket.Start(true);
    Socket.Stop();
    Socket.SendTo("127.0.0.1", Peer.Port(), std::string("after stop"));
    Socket.Start(true);
    Socket.SendTo("127.0.0.1", Peer.Port(), std::string("while bound"));
    const auto Got = Peer.Receive();
    ASSERT_TRUE(Got.has_value());
    EXPECT_EQ(Got->first, "while bound");
}

TEST(UDPSocket, StartsStopsAndEndsWithoutHanging)
{
    TLoopbackPeer Peer;
    TDebugCapture Capture;
    // Three sockets are built in turn. Each is started three times with alternating server flags
    // and sent to, then destroyed with a callback set and a datagram possibly still arriving. The
    // log line checked at the end shows that the receive thread terminated.
    for (int Round = 0; Round < 3; ++Round) {
        TUDPSocket Socket;
        Socket.SetOnReceived([](const std::string &, int, const void *, int) {});
        for (int Again = 0; Again < 3; ++Again) {
            Socket.Start(Again != 1);
            Socket.SendTo("127.0.0.1", Peer.Port(), std::string(1000, 'x'));
        }
        Peer.Send(Socket.Port(), "incoming");
    }
    {
        // A socket that was never started must also be destroyed without blocking.
        TUDPSocket NeverStarted;
    }
    EXPECT_TRUE(Capture.Contains("[Zuna] TSimpleThread - Terminated (TUDPSocket.FRecvThread)"));
}

} // namespace
