/*
 * Exercises the disk helpers in the folders TSettingsFixture provides. It covers folder paths, INI
 * reading and writing, and UTF-8 text saved as given but loaded with CRLF line ends. It also
 * covers the logging of failed writes and reads, the driver flag TOption keeps, and FileInFolder,
 * which returns a path only for a name that stays inside its folder. ReadBytes gives a file's raw
 * bytes, or "<missing>" when it cannot be opened, so writes are compared exactly.
 */
#include "SettingsFixture.h"

#include "common/DebugCapture.h"
#include "core/Disk.h"
#include "core/Option.h"

#include <QDir>
#include <QFile>

namespace {

std::string ReadBytes(const std::string &AFileName)
{
    QFile File(QString::fromStdString(AFileName));
    return File.open(QIODevice::ReadOnly) ? File.readAll().toStdString() : "<missing>";
}

} // namespace

using TDiskTest = TSettingsFixture;

TEST_F(TDiskTest, FoldersEndWithSlashAndFollowTheEnvironment)
{
    // Each folder getter returns the fixture's folder with a trailing slash. The settings folder
    // lies inside the data folder and exists after the call.
    EXPECT_EQ(GetExecPath(), ProgramDir());
    EXPECT_EQ(GetCommonAppDataFolder(), DataDir());
    EXPECT_EQ(GetSettingsFolder(), DataDir() + "VemtoIT/");
    EXPECT_TRUE(DirectoryExists(DataDir() + "VemtoIT"));
    EXPECT_EQ(GetTempFolder(), QDir::tempPath().toStdString() + "/");
}

TEST_F(TDiskTest, IniReadsIgnoreCaseAndTakeTheTextAfterTheFirstEquals)
{
    const std::string File = ProgramDir() + "a.ini";
    // The text opens with a UTF-8 byte order mark, mixes CRLF and LF, pads a section name and a
    // key with spaces, and has a ';' comment line.
    WriteProgramFile("a.ini", "\xEF\xBB\xBF[First]\r\nKey=one\r\n; note=x\r\n"
                              "[ Second ]\r\n  Url = http://x/?a=b=c\r\nNumber= 42\r\n"
                              "Hex=0x10\r\nWord=abc\r\nEmpty=\r\n[Third]\nKey=three");
    struct TCase {
        std::string Section, Key, Expected;
    };
    const TCase Cases[] = {
        {"first", "KEY", "one"},        {"SECOND", "url", "http://x/?a=b=c"}, {"Third", "Key", "three"},
        {"First", "note", "<default>"}, {"Second", "Key", "<default>"},       {"Missing", "Key", "<default>"},
        {"Second", "Empty", ""},
    };
    for (const TCase &Case : Cases)
        EXPECT_EQ(ReadIniStr(File, Case.Section, Case.Key, "<default>"), Case.Expected)
            << Case.Section << "/" << Case.Key;
    // Decimal and 0x hex both parse (0x10 = 16). Text, an empty value, a URL and a missing key all
    // give the default -1.
    const std::pair<std::string, int> Numbers[] = {{"Number", 42}, {"Hex", 16}, {"Word", -1},
                                                   {"Empty", -1},  {"Url", -1}, {"None", -1}};
    for (const auto &[Key, Expected] : Numbers)
        EXPECT_EQ(ReadIniInt(File, "second", Key, -1), Expected) << Key;
    EXPECT_EQ(ReadIniStr(ProgramDir() + "none.ini", "First", "Key", "d"), "d");
    // IniSection replaces the vector's old contents. Each line comes back as the trimmed key, then
    // '=', then the value text as written, so "  Url = http..." becomes "Url= http...".
    std::vector<std::string> Lines = {"stale"};
    IniSection(File, "SECOND", Lines);
    EXPECT_EQ(Lines,
              (std::vector<std::string>{"Url= http://x/?a=b=c", "Number= 42", "Hex=0x10", "Word=abc", "Empty="}));
}

TEST_F(TDiskTest, IniWritesChangeOneLineAndKeepTheRest)
{
    const std::string File = ProgramDir() + "w.ini";
    struct TCase {
        std::string Before, Section, Key, Value, After;
    };
    // A missing file gets a new section. An existing key keeps its own case and the file's CRLF
    // ends. A new key goes after the section's last key, before the blank line, and a new section
    // is appended after a blank line. A value may hold '=', a leading BOM is kept, and a final
    // line end is added.
    const TCase Cases[] = {
        {"", "Etc", "Driver", "installed", "[Etc]\nDriver=installed\n"},
        {"; keep\r\n[ETC]\r\ndriver=old\r\nOther=1\r\n", "Etc", "Driver", "new",
         "; keep\r\n[ETC]\r\ndriver=new\r\nOther=1\r\n"},
        {"[A]\nx=1\n\n[B]\ny=2", "a", "z", "3", "[A]\nx=1\nz=3\n\n[B]\ny=2\n"},
        {"[A]\nx=1\n", "B", "y", "a=b", "[A]\nx=1\n\n[B]\ny=a=b\n"},
        {"\xEF\xBB\xBF[A]\r\n", "A", "k", "v", "\xEF\xBB\xBF[A]\r\nk=v\r\n"},
    };
    for (const TCase &Case : Cases) {
        // The file is removed first so each case starts from exactly its Before text; an empty
        // Before means no file at all.
        QFile::remove(QString::fromStdString(File));
        if (!Case.Before.empty())
            WriteProgramFile("w.ini", Case.Before);
        WriteIniStr(File, Case.Section, Case.Key, Case.Value);
        EXPECT_EQ(ReadBytes(File), Case.After) << Case.Before;
        EXPECT_EQ(ReadIniStr(File, Case.Section, Case.Key, ""), Case.Value);
    }
    WriteIniInt(File, "B", "Count", -7);
    EXPECT_EQ(ReadIniInt(File, "b", "count", 0), -7);
}

TEST_F(TDiskTest, WriteErrorsAreLoggedNotRaised)
{
    // Writing into a folder that does not exist must not throw. Each helper instead logs a line
    // with its own prefix, and none of them creates the folder.
    TDebugCapture Capture;
    const std::string Missing = ProgramDir() + "no/such/folder/";
    WriteIniStr(Missing + "x.ini", "A", "k", "v");
    WriteIniInt(Missing + "x.ini", "A", "k", 1);
    SaveTextToUTF8(Missing + "x.txt", "text");
    SaveTextToFile(Missing + "y.txt", "text");
    EXPECT_TRUE(Capture.Contains("[Zuna] Disk.WriteIniStr - "));
    EXPECT_TRUE(Capture.Contains("[Zuna] Disk.WriteIniInt - "));
    EXPECT_TRUE(Capture.Contains("[Zuna] SaveTextToUTF8 - "));
    EXPECT_TRUE(Capture.Contains("[Zuna] SaveTextToFile - "));
    EXPECT_FALSE(DirectoryExists(Missing));
}

TEST_F(TDiskTest, TextFilesRoundTripAndLinesEndWithCrLf)
{
    const std::string File = ProgramDir() + "t.txt";
    struct TCase {
        std::string Written, Loaded;
    };
    // Saving writes the text byte for byte. Loading drops a UTF-8 BOM, turns LF into CRLF and ends
    // a non-empty text with CRLF, so "a\nb\n" loads as "a\r\nb\r\n". An empty file loads as empty.
    const TCase Cases[] = {
        {"print('hi')", "print('hi')\r\n"},
        {"a\nb\n", "a\r\nb\r\n"},
        {"a\r\nb", "a\r\nb\r\n"},
        {"한글\n\nx", "한글\r\n\r\nx\r\n"},
        {"\xEF\xBB\xBF"
         "bom",
         "bom\r\n"},
        {"", ""},
    };
    for (const TCase &Case : Cases) {
        SaveTextToUTF8(File, Case.Written);
        EXPECT_EQ(ReadBytes(File), Case.Written);
        EXPECT_EQ(LoadFileAsUTF8(File), Case.Loaded);
        EXPECT_EQ(ReadContent(File), Case.Loaded);
    }
}

TEST_F(TDiskTest, MissingLocalContentGivesEmptyTextAndALogLine)
{
    TDebugCapture Capture;
    // Both readers give "" for a missing file, and a line with the LoadFileAsUTF8 prefix is
    // logged.
    EXPECT_EQ(ReadContent(ProgramDir() + "missing.html"), "");
    EXPECT_EQ(ReadContentAnsi(ProgramDir() + "missing.py"), "");
    EXPECT_TRUE(Capture.Contains("[Zuna] LoadFileAsUTF8 - "));
}

TEST_F(TDiskTest, DriverFlagIsWrittenIntoTheDataFolder)
{
    TOption Option;
    EXPECT_FALSE(Option.IsDriverInstalled());
    // Clearing the flag on a fresh data folder writes no file. Setting it writes Driver=installed
    // under [Etc].
    Option.SetIsDriverInstalled(false);
    EXPECT_FALSE(FileExists(DataDir() + "VemtoCode/VemtoCode.ini"));
    Option.SetIsDriverInstalled(true);
    EXPECT_TRUE(Option.IsDriverInstalled());
    EXPECT_EQ(ReadIniStr(DataDir() + "VemtoCode/VemtoCode.ini", "Etc", "Driver", ""), "installed");
}

// A library folder beside a secret, with links that stay inside and links that lead out.
TEST_F(TDiskTest, NamesResolveOnlyInsideTheirFolder)
{
    const std::string Folder = ProgramDir() + "lib/";
    WriteProgramFile("lib/a.py", "a");
    WriteProgramFile("lib/sub/b.py", "b");
    WriteProgramFile("secret.txt", "secret");
    WriteProgramFile("outside/c.py", "c");
    // Relative targets are taken from the link's own folder: "up" leads from lib to the program
    // folder, and "sub/dir-in" leads back to lib. "dangling" points at a file that does not exist.
    const std::pair<std::string, std::string> Links[] = {
        {"lib/file-out", ProgramDir() + "secret.txt"},
        {"lib/dir-out", ProgramDir() + "outside"},
        {"lib/up", ".."},
        {"lib/file-in", "a.py"},
        {"lib/sub/dir-in", ".."},
        {"lib/dangling", ProgramDir() + "not-yet.txt"},
    };
    for (const auto &[Link, Target] : Links)
        ASSERT_TRUE(QFile::link(QString::fromStdString(Target), QString::fromStdString(ProgramDir() + Link)));
    struct TCase {
        std::string Name, Expected;
    };
    // A name that stays inside gives Folder plus its normalized form. Backslashes become '/', "."
    // and doubled slashes go, and ".." is applied. Names of files not yet made and links that stay
    // inside are accepted as written. Names that are empty, absolute, drive-qualified, a URL or
    // hold a NUL give "", as do names that climb above lib or pass through a link leading outside
    // or nowhere.
    const TCase Cases[] = {
        {"a.py", "a.py"},
        {"./a.py", "a.py"},
        {"sub/b.py", "sub/b.py"},
        {"sub\\b.py", "sub/b.py"},
        {"sub/../a.py", "a.py"},
        {"sub//b.py", "sub/b.py"},
        {"missing.py", "missing.py"},
        {"sub/missing/x.py", "sub/missing/x.py"},
        {"file-in", "file-in"},
        {"sub/dir-in/a.py", "sub/dir-in/a.py"},
        {"../secret.txt", ""},
        {"..\\..\\secret.txt", ""},
        {"sub/../../secret.txt", ""},
        {"..", ""},
        {"", ""},
        {".", ""},
        {"/etc/passwd", ""},
        {"\\etc\\passwd", ""},
        {ProgramDir() + "secret.txt", ""},
        {"C:secret.txt", ""},
        {"C:\\secret.txt", ""},
        {"http://example.com/x.py", ""},
        {std::string("a.py\0/../../secret.txt", 22), ""},
        {"file-out", ""},
        {"dir-out/c.py", ""},
        {"dir-out/missing.py", ""},
        {"up/secret.txt", ""},
        {"dangling", ""},
    };
    for (const TCase &Case : Cases)
        EXPECT_EQ(FileInFolder(Folder, Case.Name), Case.Expected.empty() ? "" : Folder + Case.Expected) << Case.Name;
    // The inside link resolves under its own name, yet reading it gives the target's "a" with the
    // CRLF that loading adds.
    EXPECT_EQ(ReadContent(FileInFolder(Folder, "file-in")), "a\r\n");
}

TEST_F(TDiskTest, NamesUnderAWebFolderCannotClimbEvenWhenEncoded)
{
    const std::string Folder = "http://content.example/py/Toru/v1/";
    struct TCase {
        std::string Name, Expected;
    };
    // Percent-encoded dots and slashes count as what they encode, so "%2e%2e/" and
    // "lib%2f..%2f..%2f" climb and give "". An encoded space stays encoded, and a
    // protocol-relative "//host" name is refused.
    const TCase Cases[] = {
        {"boot.py", Folder + "boot.py"},   {"lib\\x.py", Folder + "lib/x.py"},
        {"a%20b.py", Folder + "a%20b.py"}, {"../secret.py", ""},
        {"%2e%2e/secret.py", ""},          {"lib%2f..%2f..%2fsecret.py", ""},
        {"//evil.example/x.py", ""},       {"http://evil.example/x.py", ""},
    };
    for (const TCase &Case : Cases)
        EXPECT_EQ(FileInFolder(Folder, Case.Name), Case.Expected) << Case.Name;
}
