#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/ChooserAnswers.h"
#include "common/HubRecorder.h"
#include "frWebTestSupport.h"

// The secondary windows' tests: the built program folder with its pages, content read locally
// in the given language, fresh data folders for the window placements, the dialogs answered by
// the test and App calls of pages put on the hub as the main window puts them there.
class TWindowsTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the program in another interface language from now on.
    void UseLanguage(const std::string &ALanguage);
    // Posts the message on the hub and returns once it has been delivered, and so have the
    // messages its handlers posted.
    void Deliver(const std::string &ACode, const std::vector<std::pair<std::string, std::string>> &AMembers = {});
    void Deliver(const TJsonData &AMessage);
    // The window placement file's value for the window, -1 when there is none.
    static int Placement(const std::string &AWindow, const std::string &AKey);
    static void SavePlacement(const std::string &AWindow, int ALeft, int ATop, int AWidth, int AHeight);
    // A file in the test's own folder.
    std::string TempFile(const std::string &AName) const;
    void WriteTempFile(const std::string &AName, const QByteArray &ABytes) const;

    THubRecorder Recorder;
    TChooserAnswers Chooser;

private:
    QTemporaryDir FTemp;
    QTemporaryDir FData;
    std::map<std::string, QByteArray> FOldEnvironment;
    std::vector<std::string> FOldArguments;
    int FMarker = 0;
};

// The contents of a file, or "<missing>".
std::string FileText(const std::string &AFileName);
