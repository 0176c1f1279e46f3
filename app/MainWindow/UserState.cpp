/*
 * Keeps one user's choices in a JSON file. Load resets every field and then takes each stored
 * value only when it passes the same checks the setters use, so an edited or damaged file can only
 * leave fields at their defaults. Each setter refuses malformed input, does nothing for an
 * unchanged value, and otherwise writes the whole state at once.
 */
#include "app/MainWindow/UserState.h"

#include <QSaveFile>
#include <QString>
#include <algorithm>
#include <cctype>
#include <exception>
#include <stdexcept>

#include "core/Disk.h"
#include "core/JsonData.h"
#include "support/DebugTools.h"

namespace {

// Lengths are counted in bytes of the std::string, not in characters.
constexpr std::size_t MaxPortLength = 256;
constexpr std::size_t MaxNameLength = 32;
constexpr int MaxTerminalHeight = 4000;
constexpr std::size_t MaxStudentName = 160;
constexpr std::size_t MaxStudentId = 64;

// Country and language become folder names of the content, so only plain words are taken.
bool IsPlainWord(const std::string &AText)
{
    return !AText.empty() && AText.size() <= MaxNameLength
           && std::all_of(AText.begin(), AText.end(),
                          [](unsigned char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z'); });
}

// An empty port name passes and clears the remembered port. Only texts longer than 256 bytes, or
// holding a byte below 32, are refused.
bool IsPortName(const std::string &AText)
{
    return AText.size() <= MaxPortLength
           && std::none_of(AText.begin(), AText.end(), [](unsigned char C) { return C < 32; });
}

bool IsStudentName(const std::string &AText)
{
    // A name is checked like a port name but capped at 160 bytes; an empty name passes.
    return AText.size() <= MaxStudentName && IsPortName(AText);
}

bool IsStudentId(const std::string &AText)
{
    // Only characters that std::isalnum accepts; an empty id passes, so a name and an id can be
    // cleared together.
    return AText.size() <= MaxStudentId
           && std::all_of(AText.begin(), AText.end(), [](unsigned char C) { return std::isalnum(C) != 0; });
}

bool IsAccount(const std::string &AText)
{
    return AText == TUserState::WithoutAccount || AText == TUserState::PlatformAccount;
}

} // namespace

TUserState::TUserState(std::string AFileName) : FFileName(std::move(AFileName))
{
    Load();
}

std::string TUserState::DefaultFileName()
{
    return GetSettingsFolder() + "VemtoCodeState.json";
}

void TUserState::do_Reset()
{
    FCountry.clear();
    FLanguage.clear();
    FAccount.clear();
    FLastPort.clear();
    FTerminalHeight = 0;
    FStudentName.clear();
    FStudentId.clear();
}

void TUserState::Load()
{
    // Resetting first means a reload never keeps values from an earlier load; a missing file
    // leaves all the defaults.
    do_Reset();
    if (!FileExists(FFileName))
        return;
    try {
        TJsonData Data;
        Data.LoadFromFile(FFileName);
        if (!Data.HasObject())
            throw std::runtime_error("not a JSON object");
        // Each value is taken only when it has its proper form; the others keep their default.
        const std::string Country = Data.Values("Country");
        const std::string Language = Data.Values("Language");
        // Country and language are taken as a pair: one valid and one invalid leaves both empty.
        if (IsPlainWord(Country) && IsPlainWord(Language)) {
            FCountry = Country;
            FLanguage = Language;
        }
        if (IsAccount(Data.Values("Account")))
            FAccount = Data.Values("Account");
        if (IsPortName(Data.Values("LastPort")))
            FLastPort = Data.Values("LastPort");
        // The student's name and id are likewise taken together or not at all.
        if (IsStudentName(Data.Values("StudentName")) && IsStudentId(Data.Values("StudentId"))) {
            FStudentName = Data.Values("StudentName");
            FStudentId = Data.Values("StudentId");
        }
        // A TerminalHeight that is not an integer throws here; the inner catch keeps that from
        // discarding the values already taken. Out-of-range values are clamped: 5000 becomes 4000,
        // and -3 becomes 0.
        try {
            FTerminalHeight = std::clamp(Data.Integers("TerminalHeight"), 0, MaxTerminalHeight);
        } catch (const std::exception &) {
            FTerminalHeight = 0;
        }
    } catch (const std::exception &E) {
        // Any other failure, such as a file that is not a JSON object, drops every value taken so
        // far.
        do_Reset();
        DebugOutput("TUserState.Load - the state file " + FFileName + " is damaged and was ignored: " + E.what());
    }
}

void TUserState::Save() const
{
    TJsonData Data;
    Data.SetValues("Country", FCountry);
    Data.SetValues("Language", FLanguage);
    Data.SetValues("Account", FAccount);
    Data.SetValues("LastPort", FLastPort);
    Data.SetIntegers("TerminalHeight", FTerminalHeight);
    Data.SetValues("StudentName", FStudentName);
    Data.SetValues("StudentId", FStudentId);
    const std::string Text = Data.Text() + "\n";
    // QSaveFile writes beside the target and replaces it only on commit, so a short write or a
    // failed commit leaves the old file whole. The failure is only logged.
    QSaveFile File(QString::fromStdString(FFileName));
    if (!File.open(QIODevice::WriteOnly)
        || File.write(Text.data(), static_cast<qint64>(Text.size())) != static_cast<qint64>(Text.size())
        || !File.commit())
        DebugOutput("TUserState.Save - cannot write " + FFileName + ": " + File.errorString().toStdString());
}

void TUserState::SetCountry(const std::string &ACountry, const std::string &ALanguage)
{
    // An invalid word in either half leaves both values unchanged, and nothing is written.
    if (!IsPlainWord(ACountry) || !IsPlainWord(ALanguage) || (ACountry == FCountry && ALanguage == FLanguage))
        return;
    FCountry = ACountry;
    FLanguage = ALanguage;
    Save();
}

void TUserState::SetAccount(const std::string &AAccount)
{
    if (!IsAccount(AAccount) || AAccount == FAccount)
        return;
    FAccount = AAccount;
    Save();
}

void TUserState::SetLastPort(const std::string &APort)
{
    if (!IsPortName(APort) || APort == FLastPort)
        return;
    FLastPort = APort;
    Save();
}

void TUserState::SetTerminalHeight(int AHeight)
{
    // The height is clamped before the comparison, so asking for 4500 while 4000 is kept writes
    // nothing.
    AHeight = std::clamp(AHeight, 0, MaxTerminalHeight);
    if (AHeight == FTerminalHeight)
        return;
    FTerminalHeight = AHeight;
    Save();
}

void TUserState::SetStudent(const std::string &AName, const std::string &AId)
{
    if (!IsStudentName(AName) || !IsStudentId(AId) || (AName == FStudentName && AId == FStudentId))
        return;
    FStudentName = AName;
    FStudentId = AId;
    Save();
}
