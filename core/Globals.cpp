/*
 * Keeps the run settings in one process-wide record guarded by a mutex and builds content
 * addresses and folders from them. LoadSettings reads the server table and transfer mode from the
 * settings file, then product, country and language from either the command-line arguments or the
 * file, and swaps the new record in while carrying over the board type and version already set.
 * The setting getters read a copy taken under the lock, so each address is built from one
 * consistent set of values even while setters run on other threads. Board type and version are set
 * on their own, the version only when it names an existing library folder.
 */
#include "core/Globals.h"

#include "core/Disk.h"
#include "core/Para.h"
#include "support/DebugTools.h"

#include <mutex>
#include <utility>
#include <vector>

namespace {

// Built-in deployment addresses. A settings file may replace or add rows in a section
//   [Servers]
//   Korea=http://content.school.example/
// (country names compared without case); this section is read even when the command line
// gives the run settings, because it describes the installation, not the run.
const std::string CdnBase = "http://cdn.vemtocode.com/";
const std::string IndonesiaBase = "http://id.vemtocode.com/";
const std::string LearningBase = "http://learn.vemtocode.com/";

// The whole run state; the defaults hold until LoadSettings replaces it, and BoardType and
// BoardVersion survive each load.
struct TSettings {
    std::string ProductName = "VemtoCode";
    std::string Country = "Select";
    std::string Language = "Select";
    std::string BoardType = "Kiva";
    std::string BoardVersion;
    bool UseLocalContent = false;
    bool FreeVersion = false;
    bool FastTransfer = true;
    // Country and address rows in order: built-in rows first, then rows from the settings file,
    // appended or overriding.
    std::vector<std::pair<std::string, std::string>> Servers;
};

// Guards every read and write of Settings().
std::mutex SettingsLock;

TSettings &Settings()
{
    // A function-local static, so the language builds it once, thread-safely, on first use.
    static TSettings Value;
    return Value;
}

// A copy taken under the lock, so address builders see one consistent set of values.
TSettings Snapshot()
{
    std::lock_guard<std::mutex> Lock(SettingsLock);
    return Settings();
}

std::string Lookup(const TSettings &ASettings, const std::string &ACountry)
{
    // First case-insensitive match; an unknown country answers "".
    for (const auto &[Country, Address] : ASettings.Servers)
        if (SameText(Country, ACountry))
            return Address;
    return "";
}

void PutServer(std::vector<std::pair<std::string, std::string>> &AServers, const std::string &ACountry,
               const std::string &AAddress)
{
    for (auto &[Country, Address] : AServers)
        if (SameText(Country, ACountry)) {
            Address = AAddress;
            return;
        }
    AServers.emplace_back(ACountry, AAddress);
}

std::vector<std::pair<std::string, std::string>> LoadServers()
{
    std::vector<std::pair<std::string, std::string>> Servers = {{"AWS", CdnBase},
                                                                {"Korea", CdnBase},
                                                                {"China", CdnBase},
                                                                {"Indonesia", IndonesiaBase},
                                                                {"Vietnam", LearningBase}};
    std::vector<std::string> Lines;
    IniSection(GetSettingsFile(), "Servers", Lines);
    for (const std::string &Line : Lines) {
        // IniSection only yields key lines rebuilt as key=value, so the "=" is always found.
        const size_t Equal = Line.find('=');
        PutServer(Servers, Line.substr(0, Equal), Line.substr(Equal + 1));
    }
    return Servers;
}

std::string ServerBase(const TSettings &ASettings)
{
    // Local content comes from the program folder; otherwise the chosen country's row decides.
    return ASettings.UseLocalContent ? GetExecPath() : Lookup(ASettings, ASettings.Country);
}

std::string ContentRoot(const TSettings &ASettings)
{
    // Before a country is chosen ("Select" in any case), pages come from the program folder even
    // without local content.
    if (ASettings.UseLocalContent || SameText(ASettings.Country, "select"))
        return GetExecPath();
    return ServerBase(ASettings) + "contents/coding/html/";
}

// The board folders ("-Toru") exist per language; before a language is chosen the pages come
// from the one chooser folder, whatever board is connected.
std::string ContentPath(const TSettings &ASettings)
{
    // The board type is compared with case, the language without; e.g. product "P", language
    // "English" and board "Toru" give root + "P/English-Toru/", and with language "Select" root +
    // "P/Select/".
    const bool Toru = ASettings.BoardType == "Toru" && ASettings.ProductName != "VemtoBlock"
                      && !SameText(ASettings.Language, "Select");
    return ContentRoot(ASettings) + ASettings.ProductName + "/" + ASettings.Language + (Toru ? "-Toru/" : "/");
}

// A version names one folder below the board type's library folder; anything that could
// climb out of it (separators, "." or "..") or names no folder is not a version.
bool IsPlainFolderName(const std::string &AName)
{
    // e.g. "1.2" passes, while "", "..", "a/b" and "a\b" fail.
    return !AName.empty() && AName != "." && AName != ".." && AName.find_first_of("/\\") == std::string::npos;
}

} // namespace

void LoadSettings()
{
    TSettings Loaded;
    // Servers come from the file whether or not arguments are given.
    Loaded.Servers = LoadServers();
    // How programs and files reach the board: [Board] Transfer=fast (the board's raw REPL) or
    // echo (typed line by line at its prompt).
    Loaded.FastTransfer = !SameText(ReadIniStr(GetSettingsFile(), "Board", "Transfer", "fast"), "echo");
    const std::vector<std::string> &Arguments = TPara::Obj().Arguments();
    // Arguments replace the file entirely: a missing position gives "", not a default, e.g. a
    // single argument leaves country and language empty.
    if (!Arguments.empty()) {
        auto Argument = [&](size_t AIndex) { return AIndex < Arguments.size() ? Arguments[AIndex] : std::string(); };
        Loaded.ProductName = Argument(0);
        Loaded.Country = Argument(1);
        Loaded.Language = Argument(2);
        // The switches come through HasSwitch, not from the positional arguments.
        Loaded.UseLocalContent = HasSwitch("Local");
        Loaded.FreeVersion = HasSwitch("Free");
    } else {
        const std::string File = GetSettingsFile();
        Loaded.ProductName = ReadIniStr(File, "Etc", "ProductName", "VemtoBlock");
        Loaded.Country = ReadIniStr(File, "Etc", "Country", "Select");
        Loaded.Language = ReadIniStr(File, "Etc", "Language", "Select");
        // Only the value 1 turns these on; "yes" or 2 leave them off.
        Loaded.UseLocalContent = ReadIniInt(File, "Etc", "Use Local content", 0) == 1;
        Loaded.FreeVersion = ReadIniInt(File, "Etc", "Free Version", 0) == 1;
    }
    // All file reading happens before the lock, so only the swap is guarded.
    std::lock_guard<std::mutex> Lock(SettingsLock);
    // Board type and version are read neither from the file nor from the arguments, so the values
    // already set are carried into the new record.
    Loaded.BoardType = Settings().BoardType;
    Loaded.BoardVersion = Settings().BoardVersion;
    Settings() = Loaded;
}

std::string GetProductName()
{
    return Snapshot().ProductName;
}

std::string GetCountry()
{
    return Snapshot().Country;
}

std::string GetLanguage(const std::string &AFallback)
{
    const std::string Language = Snapshot().Language;
    // A non-empty fallback wins unless the language is "Korean"; e.g. GetLanguage("English")
    // answers "Korean" or "English", and an empty fallback answers the stored language.
    return !AFallback.empty() && Language != "Korean" ? AFallback : Language;
}

std::string GetBoardType()
{
    return Snapshot().BoardType;
}

std::string GetBoardVersion()
{
    return Snapshot().BoardVersion;
}

bool IsUseLocalContent()
{
    return Snapshot().UseLocalContent;
}

bool IsFreeVersion()
{
    return Snapshot().FreeVersion;
}

bool IsFastTransfer()
{
    return Snapshot().FastTransfer;
}

void SetFastTransfer(bool AValue)
{
    std::lock_guard<std::mutex> Lock(SettingsLock);
    Settings().FastTransfer = AValue;
}

void SetCountry(const std::string &ACountry, const std::string &ALanguage)
{
    {
        std::lock_guard<std::mutex> Lock(SettingsLock);
        Settings().Country = ACountry;
        Settings().Language = ALanguage;
    }
    // Logged after the lock is released.
    DebugOutput("SetCountry - " + ACountry + ", " + ALanguage);
}

void SetBoardType(const std::string &AType)
{
    {
        std::lock_guard<std::mutex> Lock(SettingsLock);
        Settings().BoardType = AType;
    }
    DebugOutput("SetBoardType - " + AType);
}

void SetBoardVersion(const std::string &AVersion)
{
    std::string Version = AVersion;
    {
        std::lock_guard<std::mutex> Lock(SettingsLock);
        // Checked under the lock against the board type in force at that moment; e.g. type "Kiva"
        // with version "1.0" needs the folder program folder + "common/py/Kiva/1.0/", else
        // "unknown" is stored.
        if (!IsPlainFolderName(Version)
            || !DirectoryExists(GetExecPath() + "common/py/" + Settings().BoardType + "/" + Version + "/"))
            Version = "unknown";
        Settings().BoardVersion = Version;
    }
    DebugOutput("SetBoardVersion - " + Version);
}

std::string GetServerAddress(const std::string &ACountry)
{
    // Looks up any country, not only the chosen one.
    return Lookup(Snapshot(), ACountry);
}

std::string GetServerBase()
{
    return ServerBase(Snapshot());
}

std::string GetContentRoot()
{
    return ContentRoot(Snapshot());
}

std::string GetCommonPath()
{
    return GetContentRoot() + "common/";
}

std::string GetContentPath()
{
    return ContentPath(Snapshot());
}

std::string GetBlockCodesPath()
{
    return GetContentPath() + "blockcodes/";
}

std::string GetPythonLibPath()
{
    const TSettings Current = Snapshot();
    // Root, board type and version come from one snapshot, so they belong together.
    return ContentRoot(Current) + "common/py/" + Current.BoardType + "/" + Current.BoardVersion + "/";
}

std::string GetSettingsFile()
{
    // Lies in the program folder, so VEMTO_PROGRAM_DIR moves it too.
    return GetExecPath() + "VemtoCode.ini";
}
