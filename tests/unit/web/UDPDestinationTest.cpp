/*
 * Checks AllowedUDPDestination against allow-list settings. A table of host and list pairs gives
 * the expected destination or none. Two further tests build a TWebTestProgram with its own
 * settings file, so that the server entry and the [UDP] Allow key come from the program in force.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/MainWindow/UDPDestination.h"
#include "frWebTestSupport.h"

namespace {

// One row holds the host asked for, the comma-separated allow list, and the trimmed host when
// allowed or nullopt when refused.
struct TDestinationCase {
    const char *Host;
    const char *Allow;
    std::optional<std::string> Destination;
};

TEST(UDPDestination, GoesOnlyWhereTheSettingsAllow)
{
    // Rows cover private and loopback dotted IPv4 hosts under "local", an exact address or a /24
    // block named in the list, and an empty list. Names, IPv6 and an empty host stay refused even
    // under "local". A host with padding comes back without its spaces, and an address differing
    // from the /24 block in its third octet is refused.
    const TDestinationCase Cases[] = {
        {"192.168.0.20", "local, server", "192.168.0.20"},
        {"10.1.2.3", "local", "10.1.2.3"},
        {"172.31.255.1", "local", "172.31.255.1"},
        {"169.254.9.9", "local", "169.254.9.9"},
        {"127.0.0.1", "local", "127.0.0.1"},
        {" 192.168.1.5 ", "local", "192.168.1.5"},
        {"172.32.0.1", "local", std::nullopt},
        {"8.8.8.8", "local, server", std::nullopt},
        {"203.0.113.7", "local, server", std::nullopt},
        {"203.0.113.7", "local, 203.0.113.7", "203.0.113.7"},
        {"198.51.100.77", "198.51.100.0/24", "198.51.100.77"},
        {"198.51.101.1", "198.51.100.0/24", std::nullopt},
        {"192.168.0.20", "198.51.100.0/24", std::nullopt},
        {"192.168.0.20", "", std::nullopt},
        {"localhost", "local", std::nullopt},
        {"example.net", "local, server", std::nullopt},
        {"::1", "local", std::nullopt},
        {"", "local", std::nullopt},
    };
    for (const TDestinationCase &Case : Cases)
        EXPECT_EQ(AllowedUDPDestination(Case.Host, Case.Allow), Case.Destination) << Case.Host << " / " << Case.Allow;
}

// The content server is a destination by its own name, and only while it is the one in force.
TEST(UDPDestination, TheContentServerByItsName)
{
    TWebTestProgram Program({"VemtoWebTest", "Korea", "Korean"},
                            {{"VemtoCode.ini", "[Servers]\nKorea=http://content.school.example:8080/\n"}});
    EXPECT_EQ(AllowedUDPDestination("content.school.example", "server"), "content.school.example");
    // The upper-case spelling is refused under "local" alone, so "local" does not cover the server
    // name.
    EXPECT_EQ(AllowedUDPDestination("CONTENT.school.example", "local"), std::nullopt);
    EXPECT_EQ(AllowedUDPDestination("other.school.example", "server"), std::nullopt);
    // Replacing the arguments with the defaults changes which server is in force, so the same name
    // is refused afterwards.
    Program.SetArguments(TWebTestProgram::DefaultArguments());
    EXPECT_EQ(AllowedUDPDestination("content.school.example", "server"), std::nullopt);
}

// Without a list in the settings, the local network and the content server are allowed.
TEST(UDPDestination, TheSettingsFileHoldsTheList)
{
    {
        TWebTestProgram Program(TWebTestProgram::DefaultArguments(), {{"VemtoCode.ini", ""}});
        EXPECT_EQ(AllowedUDPDestination("192.168.4.1"), "192.168.4.1");
        EXPECT_EQ(AllowedUDPDestination("203.0.113.7"), std::nullopt);
    }
    // Once Allow lists one address, a local-network host is refused: the list replaces the default
    // instead of adding to it.
    TWebTestProgram Program(TWebTestProgram::DefaultArguments(), {{"VemtoCode.ini", "[UDP]\nAllow=203.0.113.7\n"}});
    EXPECT_EQ(AllowedUDPDestination("203.0.113.7"), "203.0.113.7");
    EXPECT_EQ(AllowedUDPDestination("192.168.4.1"), std::nullopt);
}

} // namespace
