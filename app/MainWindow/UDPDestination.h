#pragma once

#include <optional>
#include <string>

// Where pages may send UDP datagrams. The settings file lists the destinations as
//   [UDP]
//   Allow=local, server, 203.0.113.7, 198.51.100.0/24
// where "local" stands for the local network (private and link-local addresses) and this
// computer, and "server" for the content server in force; other entries are IPv4 addresses or
// ranges. Without the key, "local, server" holds. Names are never looked up: a destination is
// an IPv4 address, or the content server's own host name.
// The destination as datagrams go to it (the address in its plain dotted form), or none when
// AHost is not allowed.
std::optional<std::string> AllowedUDPDestination(const std::string &AHost, const std::string &AAllow);
// The same with the settings file's list.
std::optional<std::string> AllowedUDPDestination(const std::string &AHost);
