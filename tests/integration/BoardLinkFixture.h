#pragma once

#include <gtest/gtest.h>

#include <QByteArray>

#include <map>
#include <memory>
#include <ostream>
#include <string>

#include "board/BoardSession.h"
#include "board/Serial.h"
#include "common/BoardSimulator.h"
#include "core/Globals.h"

// How programs and files reach the board: typed line by line at the prompt (echo), or through
// the raw REPL of a board with or without raw-paste.
struct TTransferMode {
    const char *Name;
    bool Fast;
    const char *Firmware;
};

inline const TTransferMode TransferModes[] = {
    {"Echo", false, "v1.9.4"}, {"Raw", true, "v1.9.4"}, {"RawPaste", true, "v1.22.2"}};

inline void PrintTo(const TTransferMode &AMode, std::ostream *AOut)
{
    *AOut << AMode.Name;
}

// A simulated board with the desktop's link connected to it, a session that records what the
// board printed, and the built program folder (with its board library) as the program folder.
class BoardLinkFixture : public ::testing::Test
{
protected:
    static constexpr int CommandTimeOutMs = 30000;

    void SetUp() override
    {
        FOldProgramDir = qgetenv("VEMTO_PROGRAM_DIR");
        qputenv("VEMTO_PROGRAM_DIR", VEMTO_PROGRAM_DIR "/");
    }

    void TearDown() override
    {
        SetFastTransfer(true);
        FSession.reset();
        TSerial::Obj().Close();
        FBoard.reset();
        qputenv("VEMTO_PROGRAM_DIR", FOldProgramDir);
        SetBoardType("Kiva");
        SetBoardVersion("");
    }

    // AFolder keeps the board's files past its end; empty uses a folder of its own.
    void StartBoard(std::map<std::string, std::string> AFiles = {}, const std::string &AFolder = {})
    {
        TBoardSimulator::TOptions Options;
        Options.FlashFiles = std::move(AFiles);
        Options.Folder = AFolder;
        Options.Firmware = FFirmware;
        Options.PaceBaud = FPaceBaud;
        FBoard = std::make_unique<TBoardSimulator>(Options);
        ASSERT_TRUE(FBoard->Start()) << FBoard->ErrorText();
        TSerial::Obj().Connect(FBoard->PortName());
        ASSERT_TRUE(TSerial::Obj().Connected()) << TSerial::Obj().LastError();
        FSession = std::make_unique<TBoardSession>([this](const std::string &AText) { FOutput += AText; });
    }

    // Waits for the session's command and answers what the board printed for it.
    std::string Finish(TBoardSession::TResult AExpected = TBoardSession::srDone)
    {
        const TBoardSession::TResult Result = FSession->Wait(CommandTimeOutMs);
        EXPECT_EQ(Result, AExpected) << FOutput;
        std::string Output;
        Output.swap(FOutput);
        return Output;
    }

    // The firmware the board plays; empty is the ESP32's.
    std::string FFirmware;
    // The board's line rate; 0 sends at once.
    int FPaceBaud = 0;
    std::unique_ptr<TBoardSimulator> FBoard;
    std::unique_ptr<TBoardSession> FSession;
    std::string FOutput;

private:
    QByteArray FOldProgramDir;
};

// The fixture in each transfer mode.
class TransferModeFixture : public BoardLinkFixture, public ::testing::WithParamInterface<TTransferMode>
{
protected:
    void SetUp() override
    {
        BoardLinkFixture::SetUp();
        SetFastTransfer(GetParam().Fast);
        FFirmware = GetParam().Firmware;
    }
};
