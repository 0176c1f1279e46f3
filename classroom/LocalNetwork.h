#pragma once

#include <QHostAddress>
#include <vector>

// Which addresses a class may talk with: loopback, private, link-local and unique-local ones, so
// that nothing of a class leaves the school's network.
class TLocalNetwork
{
public:
    // Loopback, 10/8, 172.16/12, 192.168/16, 169.254/16, fe80::/10 and fc00::/7, an IPv4 address
    // mapped into IPv6 judged as the IPv4 one; every other address (and a null one) is refused.
    static bool IsAllowedPeer(const QHostAddress &AAddress);
    // The directed broadcast address of every up, non-loopback IPv4 interface whose own address
    // is allowed; never 255.255.255.255.
    static std::vector<QHostAddress> BroadcastAddresses();
    // The allowed, non-loopback addresses of this computer to show a class; loopback when there
    // is none.
    static std::vector<QHostAddress> TeacherAddresses();
};
