/*
 * Decides whether a page may send UDP datagrams to a host by walking the comma-separated allow
 * list in order and answering on the first entry that matches. A "server" entry compares the host
 * by name with the content server's host, ignoring case. Every other entry needs the host to parse
 * as an IPv4 address.
 */
#include "app/MainWindow/UDPDestination.h"

#include <QHostAddress>
#include <QStringList>
#include <QUrl>

#include "core/Disk.h"
#include "core/Globals.h"

namespace {

const char *const LocalRanges[] = {"10.0.0.0/8", "172.16.0.0/12", "192.168.0.0/16", "169.254.0.0/16", "127.0.0.0/8"};

bool InRange(const QHostAddress &AAddress, const QString &ARange)
{
    // An entry without a slash is one address. An entry that does not parse as a subnet gives a
    // negative prefix length and matches nothing.
    if (!ARange.contains('/'))
        return AAddress == QHostAddress(ARange);
    const QPair<QHostAddress, int> Subnet = QHostAddress::parseSubnet(ARange);
    return Subnet.second >= 0 && AAddress.isInSubnet(Subnet);
}

bool IsContentServer(const QString &AHost)
{
    const QString Server = QUrl(QString::fromStdString(GetServerBase())).host();
    return !Server.isEmpty() && Server.compare(AHost, Qt::CaseInsensitive) == 0;
}

} // namespace

std::optional<std::string> AllowedUDPDestination(const std::string &AHost, const std::string &AAllow)
{
    const QString Host = QString::fromStdString(AHost).trimmed();
    QHostAddress Address;
    // An IPv6 address, or a name, sets this false, so only a "server" entry can let such a host
    // through.
    const bool IsAddress = Address.setAddress(Host) && Address.protocol() == QHostAddress::IPv4Protocol;
    for (const QString &Entry : QString::fromStdString(AAllow).split(',', Qt::SkipEmptyParts)) {
        const QString Item = Entry.trimmed().toLower();
        if (Item == "server") {
            if (IsContentServer(Host))
                return Host.toStdString();
        } else if (!IsAddress) {
            continue;
        } else if (Item == "local") {
            for (const char *Range : LocalRanges)
                if (InRange(Address, Range))
                    return Address.toString().toStdString();
        } else if (InRange(Address, Item)) {
            // The answer is the parsed address written back, so the host leaves in Qt's dotted
            // form rather than as the page typed it.
            return Address.toString().toStdString();
        }
    }
    return std::nullopt;
}

std::optional<std::string> AllowedUDPDestination(const std::string &AHost)
{
    return AllowedUDPDestination(AHost, ReadIniStr(GetSettingsFile(), "UDP", "Allow", "local, server"));
}
