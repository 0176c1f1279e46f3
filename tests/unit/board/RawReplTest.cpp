#include "board/RawRepl.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// After Ctrl-B the board's banner goes unshown up to its normal prompt; a board that shows no
// prompt has its text shown once the wait is over, by the next text it sends or by the poll.
// Typed text waits until the board is back at its normal prompt.
TEST(RawReplLeaving, TheBannerGoesAndTextWithoutAPromptIsShownAfterTheWait)
{
    const struct {
        const char *Name;
        std::string Board;
        std::string ShownAtOnce;
        // What the board sends once the wait is over, and what is then shown.
        std::string Later;
        std::string ShownLater;
        std::string Released;
    } Cases[] = {
        {"Banner", "\r\nMicroPython v1.9.4 on 2018-05-11; ESP32 module with ESP32\r\nType \"help()\"\r\n>>> ", ">>> ", "x",
         "x", ""},
        {"LateGreetingAndBanner", "raw REPL; CTRL-B to exit\r\n>\r\nMicroPython v1.9.4\r\n>>> ", ">>> ", "", "", ""},
        {"NoPromptThenMoreText", "echo\r\n", "", "more", "echo\r\nmore", ""},
        {"NoPromptThenThePoll", "echo\r\n", "", "", "", "echo\r\n"},
    };
    for (const auto &Case : Cases) {
        double Now = 0;
        TRawRepl Repl([] {}, [&] { return Now; });
        Repl.Leaving();
        EXPECT_TRUE(Repl.HoldsTypedText()) << Case.Name;
        EXPECT_EQ(Repl.Input(Case.Board), Case.ShownAtOnce) << Case.Name;
        Now += TRawRepl::LeaveTimeOut;
        if (!Case.Later.empty()) {
            EXPECT_EQ(Repl.Input(Case.Later), Case.ShownLater) << Case.Name;
        }
        EXPECT_EQ(Repl.Release(), Case.Released) << Case.Name;
        EXPECT_EQ(Repl.Phase(), TRawRepl::rpFriendly) << Case.Name;
        EXPECT_FALSE(Repl.HoldsTypedText()) << Case.Name;
    }
}

} // namespace
