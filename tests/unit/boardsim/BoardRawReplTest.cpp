#include <algorithm>
#include <ostream>
#include <string>

#include "BoardFixture.h"

namespace {

const std::string Greeting = "raw REPL; CTRL-B to exit\r\n>";

struct TFirmwareCase {
    const char *Name;
    std::string Firmware;
    std::string BannerName;
    bool RawPaste;
};

void PrintTo(const TFirmwareCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Firmware;
}

class BoardRawReplTest : public BoardFixture, public ::testing::WithParamInterface<TFirmwareCase>
{
protected:
    void EnterRaw()
    {
        ASSERT_TRUE(FHost.Write("\x01"));
        ASSERT_TRUE(FHost.ReadUntil(Greeting)) << Tail(FHost.Received());
        EXPECT_EQ(FHost.Taken(), "\r\n" + Greeting);
    }

    // Sends the text and answers what came up to the raw REPL's prompt after a program's end.
    std::string Exchange(const std::string &AText)
    {
        EXPECT_TRUE(FHost.Write(AText));
        EXPECT_TRUE(FHost.ReadUntil("\x04>")) << Tail(FHost.Received());
        return FHost.Taken();
    }
};

} // namespace

// Programs run in the prompt's own names; output and error come in their two sections, and
// Ctrl-B goes back to the normal prompt, which prints the firmware's banner.
TEST_P(BoardRawReplTest, RunsProgramsInThePromptsNamesAndGoesBack)
{
    StartBoard({}, 0, GetParam().Firmware);
    Command("kept = 'from the prompt'");
    EnterRaw();
    EXPECT_EQ(Exchange("x = '보드'\r\nprint(kept, x)\n\x04"), "OKfrom the prompt 보드\r\n\x04\x04>");
    EXPECT_EQ(Exchange("1/0\x04"), "OK\x04Traceback (most recent call last):\r\n"
                                   "  File \"<stdin>\", line 1, in <module>\r\n"
                                   "ZeroDivisionError: divide by zero\r\n\x04>");
    ASSERT_TRUE(FHost.Write("\x02"));
    ASSERT_TRUE(FHost.ReadUntil(">>> "));
    EXPECT_EQ(FHost.Taken(), "\r\n" + GetParam().BannerName + "\r\nType \"help()\" for more information.\r\n>>> ");
    EXPECT_EQ(Command("print(x)"), "print(x)\r\n보드\r\n>>> ");
}

// A newer firmware answers the raw-paste request with its window and grants one more window
// for each one it has taken; the ESP32's takes the request as text and starts the raw REPL again.
TEST_P(BoardRawReplTest, AnswersRawPasteAsItsFirmwareDoes)
{
    StartBoard({}, 0, GetParam().Firmware);
    EnterRaw();
    ASSERT_TRUE(FHost.Write("\x05"
                            "A"
                            "\x01"));
    if (!GetParam().RawPaste) {
        ASSERT_TRUE(FHost.ReadUntil(Greeting));
        EXPECT_EQ(FHost.Taken(), Greeting);
        EXPECT_EQ(Exchange("print('raw')\x04"), "OKraw\r\n\x04\x04>");
        return;
    }
    ASSERT_TRUE(FHost.ReadUntil(std::string("R\x01\x80\x00\x01", 5)));
    const std::string Program = "s = '" + std::string(300, 'a') + "'\nprint(len(s))\n";
    const std::string Answer = Exchange(Program + "\x04");
    EXPECT_EQ(std::count(Answer.begin(), Answer.end(), '\x01'), static_cast<long>(Program.size() / 128)) << Answer;
    std::string Rest = Answer;
    std::erase(Rest, '\x01');
    EXPECT_EQ(Rest, "\x04"
                    "300\r\n\x04\x04>");
}

// Ctrl-C stops a program the raw REPL runs; its KeyboardInterrupt is the program's error.
TEST_P(BoardRawReplTest, CtrlCStopsARawProgram)
{
    StartBoard({}, 0, GetParam().Firmware);
    EnterRaw();
    ASSERT_TRUE(FHost.Write("while True:\n    pass\n\x04"));
    ASSERT_TRUE(FHost.ReadUntil("OK"));
    ASSERT_FALSE(FHost.ReadUntil("\x04", 300));
    const std::string Stopped = Exchange("\x03");
    EXPECT_NE(Stopped.find("\x04Traceback (most recent call last):\r\n"), std::string::npos) << Stopped;
    EXPECT_NE(Stopped.find("KeyboardInterrupt: \r\n\x04>"), std::string::npos) << Stopped;
    EXPECT_EQ(Exchange("print('next')\x04"), "OKnext\r\n\x04\x04>");
}

INSTANTIATE_TEST_SUITE_P(
    Firmware, BoardRawReplTest,
    ::testing::Values(TFirmwareCase{"Esp32", "v1.9.4",
                                    "MicroPython v1.9.4-8-ga9a3caad0 on 2018-05-11; ESP32 module with ESP32", false},
                      TFirmwareCase{"Newer", "v1.22.2",
                                    "MicroPython v1.22.2 on 2024-02-22; Generic ESP32 module with ESP32", true}),
    [](const auto &AInfo) { return AInfo.param.Name; });
