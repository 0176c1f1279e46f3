#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "PtyClient.h"
#include "common/BoardSimulator.h"

// A started simulated board and a host connected to it through its pty.
class BoardFixture : public ::testing::Test
{
protected:
    void StartBoard(std::map<std::string, std::string> AFiles = {}, int APaceBaud = 0,
                    const std::string &AFirmware = {})
    {
        TBoardSimulator::TOptions Options;
        Options.FlashFiles = std::move(AFiles);
        Options.PaceBaud = APaceBaud;
        Options.Firmware = AFirmware;
        FBoard = std::make_unique<TBoardSimulator>(Options);
        ASSERT_TRUE(FBoard->Start()) << FBoard->ErrorText();
        ASSERT_TRUE(FHost.Open(FBoard->PortName())) << FBoard->PortName();
    }

    // Sends one line as the host does and reads up to the next primary prompt.
    std::string Command(const std::string &ALine)
    {
        EXPECT_TRUE(FHost.WriteLine(ALine));
        EXPECT_TRUE(FHost.ReadUntil("\r\n>>> ")) << Tail(FHost.Received());
        return FHost.Taken();
    }

    // The end of a long output, enough to see why a wait failed.
    static std::string Tail(const std::string &AText)
    {
        return AText.size() > 600 ? "..." + AText.substr(AText.size() - 600) : AText;
    }

    std::unique_ptr<TBoardSimulator> FBoard;
    TPtyClient FHost;
};
