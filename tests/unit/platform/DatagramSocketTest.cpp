/*
 * Tests the platform datagram functions over the loopback address: opening, binding, sending,
 * receiving with a timeout, the time-to-live, and the dotted-address check. The fixture opens a
 * sender and a receiver and binds the receiver to the first port it can get. Tests send from the
 * sender, read on the receiver, and use the Count and Error fields to tell data, a timeout and a
 * failure apart.
 */
#include "platform/DatagramSocket.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netinet/in.h>
#include <sys/socket.h>
#endif

namespace {

// Two sockets of this computer, the receiver bound to a free port; every datagram stays on
// 127.0.0.1.
class Datagrams : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FSender = OpenDatagramSocket(65536, 100, 100);
        FReceiver = OpenDatagramSocket(65536, 100, 100);
        ASSERT_GE(FSender, 0);
        ASSERT_GE(FReceiver, 0);
        // The loop stops at the first port that binds. FPort left at 0 means all hundred ports
        // were taken.
        for (int Port = 41000; Port < 41100 && FPort == 0; ++Port)
            if (BindDatagramSocket(FReceiver, Port))
                FPort = Port;
        ASSERT_NE(FPort, 0);
    }

    void TearDown() override
    {
        CloseDatagramSocket(FSender);
        CloseDatagramSocket(FReceiver);
    }

    int FSender = -1;
    int FReceiver = -1;
    int FPort = 0;
};

TEST_F(Datagrams, ADatagramSentArrivesWithItsSender)
{
    // The text mixes printable and non-printable bytes, so the comparison checks a byte-for-byte
    // copy rather than a C string.
    const std::string Text = "Code=UDP\x01\xff";
    ASSERT_EQ(SendDatagram(FSender, "127.0.0.1", FPort, Text.data(), Text.size()), 0);
    char Buffer[256] = {};
    const TReceivedDatagram Received = ReceiveDatagram(FReceiver, Buffer, sizeof(Buffer));
    // "Code=UDP" plus two bytes makes ten, all of which must arrive in one datagram.
    ASSERT_EQ(Received.Count, static_cast<long>(Text.size()));
    EXPECT_EQ(std::string(Buffer, Text.size()), Text);
    EXPECT_EQ(Received.Host, "127.0.0.1");
    // The sender was never bound, so its port is whatever the system gave it. Only a positive
    // value is checked.
    EXPECT_GT(Received.Port, 0);
}

TEST_F(Datagrams, NothingToReceiveEndsWithTheTimeOutAndNoFailure)
{
    char Buffer[16];
    const TReceivedDatagram Received = ReceiveDatagram(FReceiver, Buffer, sizeof(Buffer));
    // A Count of −1 with an Error of 0 is how an empty wait is told apart from a failure.
    EXPECT_EQ(Received.Count, -1);
    EXPECT_EQ(Received.Error, 0);
}

// A datagram that found nobody listening makes no failure of the sender's next receive.
TEST_F(Datagrams, ADatagramToAClosedPortFailsNoLaterReceive)
{
    // The socket is bound and closed again, so the port is known and nothing listens on it. The
    // range 41100–41199 keeps it clear of the receiver's.
    const int Closed = OpenDatagramSocket(65536, 100, 100);
    int ClosedPort = 0;
    for (int Port = 41100; Port < 41200 && ClosedPort == 0; ++Port)
        if (BindDatagramSocket(Closed, Port))
            ClosedPort = Port;
    CloseDatagramSocket(Closed);
    ASSERT_NE(ClosedPort, 0);
    ASSERT_EQ(SendDatagram(FSender, "127.0.0.1", ClosedPort, "x", 1), 0);
    char Buffer[16];
    // The sender itself receives here, since any notice that nobody listened would reach this
    // socket.
    const TReceivedDatagram Received = ReceiveDatagram(FSender, Buffer, sizeof(Buffer));
    EXPECT_EQ(Received.Count, -1);
    EXPECT_EQ(Received.Error, 0);
}

TEST_F(Datagrams, AHostThatIsNoDottedAddressIsInvalid)
{
    // Names are not resolved: "localhost" is rejected with EINVAL before anything is sent.
    EXPECT_EQ(SendDatagram(FSender, "localhost", FPort, "x", 1), EINVAL);
}

// The hop limit the system keeps for the socket's IPv4 datagrams.
int TimeToLive(int AHandle)
{
    // This stays 0 if getsockopt fails, which the assertions below would catch.
    int Hops = 0;
#ifdef _WIN32
    int Size = sizeof(Hops);
    ::getsockopt(static_cast<SOCKET>(static_cast<unsigned>(AHandle)), IPPROTO_IP, IP_TTL,
                 reinterpret_cast<char *>(&Hops), &Size);
#else
    socklen_t Size = sizeof(Hops);
    ::getsockopt(AHandle, IPPROTO_IP, IP_TTL, &Hops, &Size);
#endif
    return Hops;
}

TEST_F(Datagrams, ATimeToLiveOfOneIsKeptAndDatagramsStillArriveOnThisComputer)
{
    // If the default were already 1, setting it to 1 would prove nothing.
    ASSERT_NE(TimeToLive(FSender), 1);
    ASSERT_TRUE(SetDatagramTimeToLive(FSender, 1));
    EXPECT_EQ(TimeToLive(FSender), 1);
    ASSERT_EQ(SendDatagram(FSender, "127.0.0.1", FPort, "ttl", 3), 0);
    char Buffer[16] = {};
    EXPECT_EQ(ReceiveDatagram(FReceiver, Buffer, sizeof(Buffer)).Count, 3);
}

TEST(DatagramTimeToLive, IsRefusedForWhatIsNoSocket)
{
    EXPECT_FALSE(SetDatagramTimeToLive(-1, 1));
}

struct TAddressCase {
    const char *Host;
    bool Dotted;
};

void PrintTo(const TAddressCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Host;
}

class DottedAddress : public ::testing::TestWithParam<TAddressCase>
{};

TEST_P(DottedAddress, IsToldApart)
{
    EXPECT_EQ(IsDottedIPv4(GetParam().Host), GetParam().Dotted);
}

INSTANTIATE_TEST_SUITE_P(Hosts, DottedAddress,
                         ::testing::Values(TAddressCase{"127.0.0.1", true}, TAddressCase{"192.168.0.255", true},
                                           TAddressCase{"256.1.1.1", false}, TAddressCase{"1.2.3", false},
                                           TAddressCase{"::1", false}, TAddressCase{"example.com", false},
                                           TAddressCase{"", false}),
                         [](const auto &AInfo) {
                             std::string Name;
                             for (const char Char : std::string(AInfo.param.Host))
                                 Name += std::isalnum(static_cast<unsigned char>(Char)) ? Char : '_';
                             return "Host_" + Name;
                         });

} // namespace
