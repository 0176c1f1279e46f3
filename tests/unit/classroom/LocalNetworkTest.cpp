/*
 * Checks the rule that decides which peer addresses count as the local network, and checks that
 * the addresses offered for broadcasting and for showing the teacher obey that rule. The address
 * cases run as a parameterised suite, one test per address. The two plain tests take whatever the
 * host's interfaces yield and assert properties on each entry.
 */
#include "classroom/LocalNetwork.h"

#include <gtest/gtest.h>

namespace {

struct TPeerCase {
    const char *Address;
    bool Allowed;
};

// Makes gtest print a case by its address alone, so a failure report shows just the address.
void PrintTo(const TPeerCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Address;
}

class PeerAddress : public ::testing::TestWithParam<TPeerCase>
{};

TEST_P(PeerAddress, IsAllowedOnlyOnTheLocalNetwork)
{
    // An empty string gives a null QHostAddress, which the table expects to be rejected.
    EXPECT_EQ(TLocalNetwork::IsAllowedPeer(QHostAddress(QString::fromLatin1(GetParam().Address))), GetParam().Allowed);
}

// The ranges are checked at their edges: 172.16–172.31 pass but 172.15 and 172.32 fail, and fe80
// through febf pass but fec0 fails. IPv4-mapped IPv6 follows the IPv4 verdict.
INSTANTIATE_TEST_SUITE_P(
    Addresses, PeerAddress,
    ::testing::Values(TPeerCase{"127.0.0.1", true}, TPeerCase{"127.0.0.45", true}, TPeerCase{"10.0.0.1", true},
                      TPeerCase{"10.255.255.254", true}, TPeerCase{"172.16.0.1", true}, TPeerCase{"172.31.255.1", true},
                      TPeerCase{"172.15.255.255", false}, TPeerCase{"172.32.0.1", false},
                      TPeerCase{"192.168.1.20", true}, TPeerCase{"192.169.1.20", false},
                      TPeerCase{"169.254.10.1", true}, TPeerCase{"169.253.10.1", false}, TPeerCase{"8.8.8.8", false},
                      TPeerCase{"100.64.0.1", false}, TPeerCase{"0.0.0.0", false}, TPeerCase{"255.255.255.255", false},
                      TPeerCase{"224.0.0.1", false}, TPeerCase{"11.0.0.1", false}, TPeerCase{"::1", true},
                      TPeerCase{"fe80::1", true}, TPeerCase{"febf::1", true}, TPeerCase{"fec0::1", false},
                      TPeerCase{"fc00::1", true}, TPeerCase{"fd12:3456::1", true}, TPeerCase{"2001:db8::1", false},
                      TPeerCase{"::", false}, TPeerCase{"::ffff:192.168.0.7", true},
                      TPeerCase{"::ffff:127.0.0.1", true}, TPeerCase{"::ffff:8.8.8.8", false},
                      TPeerCase{"ff02::1", false}, TPeerCase{"", false}),
    [](const auto &AInfo) {
        // Gtest needs test names made only of letters, digits and underscores, so every other
        // character becomes an underscore, e.g. "::1" gives "A___1".
        std::string Name;
        for (const char Char : std::string(AInfo.param.Address))
            Name += std::isalnum(static_cast<unsigned char>(Char)) ? Char : '_';
        // The prefix keeps the empty-address case from producing an empty name.
        return "A_" + Name;
    });

TEST(LocalNetwork, BroadcastsGoOnlyToLocalNetworksAndNeverToAll)
{
    // An empty list passes trivially; only returned entries are checked.
    for (const QHostAddress &Address : TLocalNetwork::BroadcastAddresses()) {
        EXPECT_NE(Address, QHostAddress(QHostAddress::Broadcast));
        EXPECT_TRUE(TLocalNetwork::IsAllowedPeer(Address)) << Address.toString().toStdString();
        EXPECT_EQ(Address.protocol(), QAbstractSocket::IPv4Protocol);
    }
}

TEST(LocalNetwork, TheTeacherAlwaysHasAnAddressToShow)
{
    const std::vector<QHostAddress> Addresses = TLocalNetwork::TeacherAddresses();
    ASSERT_FALSE(Addresses.empty());
    for (const QHostAddress &Address : Addresses) {
        EXPECT_TRUE(TLocalNetwork::IsAllowedPeer(Address)) << Address.toString().toStdString();
        // Loopback may appear only as the single fallback entry, never next to a real address.
        EXPECT_TRUE(Addresses.size() == 1 || !Address.isLoopback());
    }
}

} // namespace
