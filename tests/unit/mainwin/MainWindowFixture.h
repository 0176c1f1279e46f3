#pragma once

#include <QTemporaryDir>
#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "app/MainWindow/MainBoardCommands.h"
#include "app/MainWindow/MainBoxes.h"
#include "app/MainWindow/MainPageCommands.h"
#include "app/MainWindow/fmMainOfVemtoCode.h"
#include "common/BoardPty.h"
#include "core/JsonData.h"
#include "core/MultiLanguage.h"
#include "core/Sys.h"
#include "skin/ShellOpen.h"

// One outside program start that ShellOpen was asked for.
struct TShellCall {
    std::string FileName;
    std::vector<std::string> Arguments;
};

// A main window in fresh temporary, data and settings folders, with the boxes it shows and the
// programs it starts recorded, its clock in the test's hand and a board end on a pty.
class TMainWindowFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    TfmMainOfVemtoCode &Window() { return *FWindow; }
    // Connects the link to the pty, whose board end echoes as the board's prompt does.
    void Connect();
    // Writes a marker line and answers everything the board end received up to it, so that
    // whatever was queued before has arrived.
    std::string Settle();
    // A message record with Code and the given string members.
    static TJsonData Message(const std::string &ACode,
                             const std::vector<std::pair<std::string, std::string>> &AMembers = {});
    std::string TempDir() const { return FTemp.path().toStdString() + "/"; }

    std::vector<TMainBoxes::TBox> Boxes;
    std::vector<TShellCall> ShellCalls;
    bool Answer = true;
    uint32_t Now = 5000;
    TBoardPty Pty;

private:
    QTemporaryDir FTemp;
    QTemporaryDir FData;
    std::unique_ptr<TfmMainOfVemtoCode> FWindow;
    TShellOpenHandler FOldShellOpen;
    int FMarker = 0;
};
