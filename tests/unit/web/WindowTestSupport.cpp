/*
 * Implements the TWindowsTest fixture helpers. SetUp saves the environment and arguments and
 * points the temp, data and program-folder variables at fixture folders. It also selects English
 * and routes TJavaScript output into the core view as broadcasts. TearDown restores the arguments,
 * settings, strings and environment. Deliver broadcasts a hub message and waits until it and
 * whatever its handlers posted have been handled. The placement helpers read and write the
 * window-position ini file in the settings folder.
 */
#include "WindowTestSupport.h"

#include <QDir>
#include <QFile>
#include <algorithm>

#include "common/Wait.h"
#include "core/Core.h"
#include "core/Disk.h"
#include "core/Globals.h"
#include "core/JavaScript.h"
#include "core/MultiLanguage.h"
#include "core/Para.h"
#include "skin/FormUtils.h"

namespace {

// Environment variables saved in SetUp and put back in TearDown.
const char *const Environment[] = {"TMPDIR", "XDG_DATA_HOME", "VEMTO_PROGRAM_DIR"};

} // namespace

void TWindowsTest::SetUp()
{
    ASSERT_TRUE(FTemp.isValid());
    ASSERT_TRUE(FData.isValid());
    for (const char *Name : Environment)
        FOldEnvironment[Name] = qgetenv(Name);
    FOldArguments = TPara::Obj().Arguments();
    qputenv("TMPDIR", FTemp.path().toUtf8());
    qputenv("XDG_DATA_HOME", FData.path().toUtf8());
    qputenv("VEMTO_PROGRAM_DIR", VEMTO_PROGRAM_DIR "/");
    UseLanguage("English");
    // Text from the JavaScript object is re-broadcast as a payload through the core view, where
    // the recorder can see it.
    TJavaScript::Obj().SetReceiver(
        [](const std::string &AText) { TCore::Obj().View().AsyncBroadcast(TJavaScript::PayloadText(AText)); });
}

void TWindowsTest::TearDown()
{
    TJavaScript::Obj().SetReceiver(nullptr);
    TPara::Obj().Assign(FOldArguments);
    // Settings and language strings are reloaded so they agree with the restored arguments.
    LoadSettings();
    LoadLanguageStrings();
    for (const auto &[Name, Value] : FOldEnvironment)
        qputenv(Name.c_str(), Value);
}

void TWindowsTest::UseLanguage(const std::string &ALanguage)
{
    // The arguments are rebuilt with the language in third place, and settings and strings are
    // then loaded from them.
    TPara::Obj().Assign({"VemtoCode", "Select", ALanguage, "-Local"});
    LoadSettings();
    LoadLanguageStrings();
}

void TWindowsTest::Deliver(const std::string &ACode, const std::vector<std::pair<std::string, std::string>> &AMembers)
{
    TJsonData Message;
    Message.SetValues("Code", ACode);
    for (const auto &[Name, Value] : AMembers)
        Message.SetValues(Name, Value);
    Deliver(Message);
}

void TWindowsTest::Deliver(const TJsonData &AMessage)
{
    TCore::Obj().View().AsyncBroadcast(AMessage.Text());
    // The first marker follows the message; the second follows what its handlers posted.
    for (int Round = 0; Round < 2; ++Round) {
        // FMarker keeps markers unique across the fixture, so a marker from an earlier round or
        // call cannot satisfy this wait.
        const std::string Marker = "delivered-" + std::to_string(++FMarker);
        TJsonData Last;
        // SystemRunJS runs void 0, which changes nothing in the page, and comes back with its
        // Marker, which Recorder captures.
        Last.SetValues("Code", "SystemRunJS");
        Last.SetValues("Value", "void 0");
        Last.SetValues("Marker", Marker);
        TCore::Obj().View().AsyncBroadcast(Last.Text());
        ASSERT_TRUE(WaitUntil([&] {
            const auto Markers = Recorder.Values("SystemRunJS", "Marker");
            return std::find(Markers.begin(), Markers.end(), Marker) != Markers.end();
        }));
    }
}

int TWindowsTest::Placement(const std::string &AWindow, const std::string &AKey)
{
    // Returns -1 when the window or key is absent.
    return ReadIniInt(GetFormPositionFile(GetSettingsFolder()), AWindow, AKey, -1);
}

void TWindowsTest::SavePlacement(const std::string &AWindow, int ALeft, int ATop, int AWidth, int AHeight)
{
    const std::string File = GetFormPositionFile(GetSettingsFolder());
    // Maximized is written as 0 alongside the four bounds.
    WriteIniInt(File, AWindow, "Maximized", 0);
    WriteIniInt(File, AWindow, "Left", ALeft);
    WriteIniInt(File, AWindow, "Top", ATop);
    WriteIniInt(File, AWindow, "Width", AWidth);
    WriteIniInt(File, AWindow, "Height", AHeight);
}

std::string TWindowsTest::TempFile(const std::string &AName) const
{
    return QDir(FTemp.path()).filePath(QString::fromStdString(AName)).toStdString();
}

void TWindowsTest::WriteTempFile(const std::string &AName, const QByteArray &ABytes) const
{
    QFile File(QString::fromStdString(TempFile(AName)));
    ASSERT_TRUE(File.open(QIODevice::WriteOnly));
    File.write(ABytes);
}

std::string FileText(const std::string &AFileName)
{
    QFile File(QString::fromStdString(AFileName));
    // An absent or unreadable file gives "<missing>", which tells it apart from an empty file.
    if (!File.open(QIODevice::ReadOnly))
        return "<missing>";
    return File.readAll().toStdString();
}
