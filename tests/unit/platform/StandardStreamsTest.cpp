#include "platform/StandardStreams.h"
#include "PlatformRoles.h"
#include "common/ChildProcess.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Every byte value, and more than one read's worth, comes through as it went in.
TEST(StandardStreams, InputReadByHandleIsWrittenByHandleUnchanged)
{
    std::string Text;
    for (int Round = 0; Round < 64; ++Round)
        for (int Byte = 0; Byte < 256; ++Byte)
            Text += static_cast<char>(Byte);
    TChildProcess Child(RoleEnvironment("echo-input"));
    ASSERT_TRUE(Child.Started());
    Child.Write(Text);
    Child.CloseInput();
    EXPECT_EQ(Child.Wait(), 0);
    EXPECT_TRUE(Child.Errors() == Text);
}

// After silencing, neither the C library's stream nor the standard handle reaches the real
// standard error; the handle answered still does.
TEST(StandardStreams, SilencedStandardErrorKeepsOnlyTheCopy)
{
    TChildProcess Child(RoleEnvironment("silence"));
    ASSERT_TRUE(Child.Started());
    EXPECT_EQ(Child.Wait(), 0);
    EXPECT_EQ(Child.Errors(), "kept\n");
}

} // namespace
