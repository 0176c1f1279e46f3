/*
 * Walks TBoardState through connect, board identification, loss and failure, checking the window
 * title, connection state, port and reason after each step. It also checks that the port list
 * reports whether it changed, and the exact JSON text of the state message.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/BoardState.h"

namespace {

TEST(BoardStateTest, TitleShowsTheBoardWhileConnected)
{
    TBoardState State;
    EXPECT_EQ(State.Title("VemtoCode"), "VemtoCode");
    State.SetConnected("/dev/ttyUSB0");
    EXPECT_EQ(State.Title("VemtoCode"), "VemtoCode (/dev/ttyUSB0)");
    State.SetBoard("Toru", "v1.9.4");
    EXPECT_EQ(State.Title("VemtoCode"), "VemtoCode (Toru - v1.9.4)");
    // After a loss the title drops both the port and the board.
    State.SetLost();
    EXPECT_EQ(State.Title("VemtoCode"), "VemtoCode");
    // A reconnect starts without a board until the board introduces itself again.
    State.SetConnected("/dev/ttyUSB0");
    EXPECT_EQ(State.Title("VemtoCode"), "VemtoCode (/dev/ttyUSB0)");
}

TEST(BoardStateTest, OnlyAnOpenConnectionCanBeLost)
{
    TBoardState State;
    State.SetFailed("COM9", "busy");
    // A failed connection stays failed with its reason kept, since loss applies only to an open
    // connection.
    State.SetLost();
    EXPECT_EQ(State.Connection(), TBoardState::TConnection::Failed);
    EXPECT_EQ(State.Reason(), "busy");
    State.SetConnected("COM3");
    State.SetLost();
    EXPECT_EQ(State.Connection(), TBoardState::TConnection::Lost);
    EXPECT_EQ(State.Port(), "COM3");
    // The lost state keeps the last port but carries no reason.
    EXPECT_EQ(State.Reason(), "");
}

TEST(BoardStateTest, TheMessageCarriesStatePortBoardAndPorts)
{
    TBoardState State;
    State.SetLastPort("/tmp/vemto-board/port");
    EXPECT_TRUE(State.SetPorts({{"/dev/ttyUSB0", "CP210x", "CP2102 \"bridge\""}, {"/dev/ttyS0", "", ""}}));
    // Setting an identical port list again returns false, so true means the list changed.
    EXPECT_FALSE(State.SetPorts({{"/dev/ttyUSB0", "CP210x", "CP2102 \"bridge\""}, {"/dev/ttyS0", "", ""}}));
    State.SetFailed("/dev/ttyUSB0", "Device or resource busy");
    const TJsonData Message = State.Message();
    // The JSON keys come out in a fixed order, empty board fields are written as empty strings,
    // and quotes in a description are escaped.
    EXPECT_EQ(Message.Text(),
              R"({"Code":"BoardState","State":"failed","Port":"/dev/ttyUSB0","BoardType":"","BoardVersion":"",)"
              R"("Reason":"Device or resource busy","LastPort":"/tmp/vemto-board/port","Ports":[)"
              R"({"Name":"/dev/ttyUSB0","Bridge":"CP210x","Description":"CP2102 \"bridge\""},)"
              R"({"Name":"/dev/ttyS0","Bridge":"","Description":""}]})");
}

} // namespace
