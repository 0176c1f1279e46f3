#include "board/Serial.h"
#include "board/SerialUnit.h"

#include "SerialPty.h"
#include "common/HubRecorder.h"
#include "common/Wait.h"

#include <gtest/gtest.h>

namespace {

struct TConnectCase {
    const char *Name;
    std::string Prefix;
};

class SerialConnect : public ::testing::TestWithParam<TConnectCase> {};

TEST_P(SerialConnect, TakesThePortNameAfterTheFirstBlank)
{
    TSerialPty Pty;
    TSerial Serial;
    Serial.Connect(GetParam().Prefix + Pty.Name());
    EXPECT_TRUE(Serial.Connected()) << Serial.LastError();
    EXPECT_EQ(Serial.Port(), Pty.Name());
    EXPECT_EQ(Serial.LastError(), "");
    Serial.WriteLn("print(1)");
    EXPECT_TRUE(WaitUntil([&] { return Pty.Received() == "print(1)\n\r"; })) << Pty.Received();
}

INSTANTIATE_TEST_SUITE_P(Texts, SerialConnect,
                         ::testing::Values(TConnectCase{"Command", "/connect "},
                                           TConnectCase{"BareName", ""},
                                           TConnectCase{"ExtraBlanks", "/connect   "}),
                         [](const ::testing::TestParamInfo<TConnectCase> &AInfo) { return AInfo.param.Name; });

TEST(Serial, FailedConnectLeavesNoUnitAndTellsWhy)
{
    TSerialPty Pty;
    TSerial Serial;
    Serial.Connect(Pty.Name());
    ASSERT_TRUE(Serial.Connected());
    Serial.Connect("/connect /dev/ttyNoSuchBoard42");
    EXPECT_FALSE(Serial.Connected());
    EXPECT_EQ(Serial.Unit(), nullptr);
    EXPECT_EQ(Serial.LastError(), "Unable to open com port (Error: 2): No such file or directory");
    Serial.RunCode("print(1)", true);
    Serial.Stop();
    EXPECT_EQ(Serial.Unit(), nullptr);
    ProcessEventsFor(100);
    EXPECT_EQ(Pty.Received(), "");
}

TEST(Serial, PortHeldElsewhereIsReportedBusy)
{
    TSerialPty Pty;
    TSerial Holder;
    Holder.Connect(Pty.Name());
    ASSERT_TRUE(Holder.Connected());
    TSerial Serial;
    Serial.Connect(Pty.Name());
    EXPECT_FALSE(Serial.Connected());
    EXPECT_EQ(Serial.LastError(), "Unable to open com port (Error: 16): Device or resource busy");
}

// A freed unit's memory may serve the next one, so the new connection is told by its opening.
TEST(Serial, OpenReconnectsToTheSamePort)
{
    TSerialPty Pty;
    TSerial Serial;
    ProcessEventsFor(20);
    THubRecorder Recorder;
    Serial.Connect(Pty.Name());
    Serial.Open();
    EXPECT_TRUE(Serial.Connected());
    EXPECT_EQ(Serial.Port(), Pty.Name());
    EXPECT_TRUE(WaitUntil([&] { return Recorder.Texts("PortOpened").size() == 2; }));
}

TEST(Serial, CloseForgetsTheUnit)
{
    TSerialPty Pty;
    TSerial Serial;
    Serial.Connect(Pty.Name());
    Serial.Close();
    EXPECT_EQ(Serial.Unit(), nullptr);
    EXPECT_FALSE(Serial.Connected());
    EXPECT_EQ(Serial.Port(), "");
    TSerial Next;
    Next.Connect(Pty.Name());
    EXPECT_TRUE(Next.Connected()) << "a closed link must release its port";
}

TEST(Serial, TerminateStopsTheLinkForGood)
{
    TSerialPty Pty;
    TSerial Serial;
    Serial.Connect(Pty.Name());
    Serial.Terminate();
    EXPECT_EQ(Serial.Unit(), nullptr);
    EXPECT_FALSE(Serial.Connected());
    Serial.Terminate();
}

TEST(Serial, QueriesOnAnEmptyFacadeCreateAnUnopenedUnit)
{
    const std::vector<std::pair<const char *, std::function<void(TSerial &)>>> Queries{
        {"PortList", [](TSerial &ASerial) { ASerial.PortList(); }},
        {"GetText", [](TSerial &ASerial) { EXPECT_EQ(ASerial.GetText(), ""); }},
        {"SetPort", [](TSerial &ASerial) { ASerial.SetPort("ttyUSB9"); }},
    };
    for (const auto &[Name, Query] : Queries) {
        TSerial Serial;
        Query(Serial);
        ASSERT_NE(Serial.Unit(), nullptr) << Name;
        EXPECT_FALSE(Serial.Connected()) << Name;
    }
}

TEST(Serial, ForwardedOperationsOnAnEmptyFacadeDoNothing)
{
    TSerial Serial;
    Serial.Stop();
    Serial.Write("x");
    Serial.WriteLn("x");
    Serial.RunCode("x", true);
    Serial.SaveToFile("a.py", "x", true);
    Serial.UploadFile("a.py", true);
    Serial.UploadFile("a.py", "b.py", true);
    EXPECT_EQ(Serial.Unit(), nullptr);
    EXPECT_FALSE(Serial.Connected());
}

} // namespace
