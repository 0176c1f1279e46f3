/*
 * Decides which addresses count as local and lists this computer's local addresses. IsAllowedPeer
 * is the one filter: BroadcastAddresses uses it to pick IPv4 subnets for discovery broadcasts, and
 * TeacherAddresses uses it to pick the addresses to show. Both skip interfaces that are down, not
 * running or loopback.
 */
#include "classroom/LocalNetwork.h"

#include <QNetworkInterface>
#include <algorithm>

namespace {

bool IsAllowedIPv4(quint32 AAddress)
{
    const auto In = [AAddress](quint32 ANetwork, int ABits) {
        // Zero bits is handled apart because shifting a 32-bit value by 32 is undefined; for 12
        // bits the mask is 0xFFF00000, which keeps the first 12 bits to compare with the network.
        const quint32 Mask = ABits == 0 ? 0 : ~quint32(0) << (32 - ABits);
        return (AAddress & Mask) == ANetwork;
    };
    return In(0x7F000000, 8) || In(0x0A000000, 8) || In(0xAC100000, 12) || In(0xC0A80000, 16) || In(0xA9FE0000, 16);
}

bool IsUsableInterface(const QNetworkInterface &AInterface)
{
    const auto Flags = AInterface.flags();
    return Flags.testFlag(QNetworkInterface::IsUp) && Flags.testFlag(QNetworkInterface::IsRunning)
           && !Flags.testFlag(QNetworkInterface::IsLoopBack);
}

} // namespace

bool TLocalNetwork::IsAllowedPeer(const QHostAddress &AAddress)
{
    bool IsIPv4 = false;
    // The flag is also set for an IPv4 address mapped into IPv6, so such an address is judged by
    // the IPv4 rules.
    const quint32 IPv4 = AAddress.toIPv4Address(&IsIPv4);
    if (IsIPv4)
        return IsAllowedIPv4(IPv4);
    if (AAddress.protocol() != QAbstractSocket::IPv6Protocol)
        return false;
    // Loopback ::1, link-local fe80::/10 and unique-local fc00::/7.
    return AAddress.isLoopback() || AAddress.isInSubnet(QHostAddress(QStringLiteral("fe80::")), 10)
           || AAddress.isInSubnet(QHostAddress(QStringLiteral("fc00::")), 7);
}

std::vector<QHostAddress> TLocalNetwork::BroadcastAddresses()
{
    std::vector<QHostAddress> Result;
    for (const QNetworkInterface &Interface : QNetworkInterface::allInterfaces()) {
        if (!IsUsableInterface(Interface) || !Interface.flags().testFlag(QNetworkInterface::CanBroadcast))
            continue;
        for (const QNetworkAddressEntry &Entry : Interface.addressEntries()) {
            const QHostAddress Broadcast = Entry.broadcast();
            // Only IPv4 entries have directed broadcasts. A subnet reached through several
            // interfaces is listed once, and the all-ones address is left out.
            if (Entry.ip().protocol() == QAbstractSocket::IPv4Protocol && IsAllowedPeer(Entry.ip())
                && !Broadcast.isNull() && Broadcast != QHostAddress(QHostAddress::Broadcast)
                && std::find(Result.begin(), Result.end(), Broadcast) == Result.end())
                Result.push_back(Broadcast);
        }
    }
    return Result;
}

// IPv4 addresses first: they are the ones a person types. IPv6 link-local addresses are left
// out, as they mean nothing without the interface they belong to.
std::vector<QHostAddress> TLocalNetwork::TeacherAddresses()
{
    std::vector<QHostAddress> IPv4;
    std::vector<QHostAddress> IPv6;
    for (const QNetworkInterface &Interface : QNetworkInterface::allInterfaces()) {
        if (!IsUsableInterface(Interface))
            continue;
        for (const QNetworkAddressEntry &Entry : Interface.addressEntries()) {
            const QHostAddress Address = Entry.ip();
            if (!IsAllowedPeer(Address) || Address.isLoopback())
                continue;
            if (Address.protocol() == QAbstractSocket::IPv4Protocol)
                IPv4.push_back(Address);
            else if (!Address.isLinkLocal())
                IPv6.push_back(Address);
        }
    }
    IPv4.insert(IPv4.end(), IPv6.begin(), IPv6.end());
    if (IPv4.empty())
        IPv4.push_back(QHostAddress(QHostAddress::LocalHost));
    return IPv4;
}
