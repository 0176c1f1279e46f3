#include <gtest/gtest.h>

#include "core/BrowserSwitches.h"

// The browser's switches keep what was given and gain the two that close WebTransport and WebRTC's
// datagrams; a list given for the same switch keeps its names, and a WebRTC policy given is ours.
TEST(BrowserSwitchesTest, RestrictingSwitchesMergeIntoWhatWasGiven)
{
    const std::string Ours = "--force-webrtc-ip-handling-policy=disable_non_proxied_udp";
    const std::pair<std::string, std::string> Cases[] = {
        {"", "--disable-blink-features=WebTransport " + Ours},
        {"--disable-gpu", "--disable-gpu --disable-blink-features=WebTransport " + Ours},
        {"--disable-blink-features=Foo,Bar", "--disable-blink-features=Foo,Bar,WebTransport " + Ours},
        {"--disable-blink-features=WebTransport", "--disable-blink-features=WebTransport " + Ours},
        {"--force-webrtc-ip-handling-policy=default --x", "--x --disable-blink-features=WebTransport " + Ours},
    };
    for (const auto &[Given, Expected] : Cases) {
        EXPECT_EQ(WithRestrictingSwitches(Given), Expected) << Given;
        EXPECT_EQ(WithRestrictingSwitches(Expected), Expected) << Given;
    }
}
