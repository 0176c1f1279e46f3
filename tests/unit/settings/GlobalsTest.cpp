/*
 * Checks how the global settings are chosen. Defaults come first, then the [etc] section of a
 * settings file in the program folder, and command-line arguments take the file's place once any
 * are given. Positional arguments give product, country and language, and "-" switches give the
 * local-content and free-version flags. Later tests trace how country, product, language and board
 * type build content addresses, how the server table is looked up and overridden, and when a board
 * version is accepted.
 */
#include "SettingsFixture.h"

#include "common/DebugCapture.h"
#include "core/Globals.h"
#include "core/Para.h"

using TGlobalsTest = TSettingsFixture;

// With neither source, country and language are the chooser's "Select", both flags are off, and
// content is read from the program folder itself.
TEST_F(TGlobalsTest, NoSettingsFileAndNoArgumentsGiveTheDefaults)
{
    EXPECT_EQ(GetProductName(), "VemtoBlock");
    EXPECT_EQ(GetCountry(), "Select");
    EXPECT_EQ(GetLanguage(), "Select");
    EXPECT_FALSE(IsUseLocalContent());
    EXPECT_FALSE(IsFreeVersion());
    EXPECT_EQ(GetContentRoot(), ProgramDir());
    EXPECT_EQ(GetCommonPath(), ProgramDir() + "common/");
}

TEST_F(TGlobalsTest, SettingsFileIsReadWithoutArguments)
{
    // The section and key names differ in case from the other tests and the lines end in CRLF, so
    // the reader must ignore both; "1" turns local content on while "2" leaves the free version
    // off.
    WriteProgramFile("VemtoCode.ini", "[etc]\r\nproductname=VemtoCode\r\nCOUNTRY=Korea\r\n"
                                      "Language=Korean\r\nUse Local content=1\r\n"
                                      "Free Version=2\r\n");
    LoadSettings();
    EXPECT_EQ(GetProductName(), "VemtoCode");
    EXPECT_EQ(GetCountry(), "Korea");
    EXPECT_EQ(GetLanguage(), "Korean");
    EXPECT_TRUE(IsUseLocalContent());
    EXPECT_FALSE(IsFreeVersion());
}

TEST_F(TGlobalsTest, CommandLineReplacesTheSettingsFile)
{
    WriteProgramFile("VemtoCode.ini", "[Etc]\nProductName=Other\nFree Version=1\n");
    struct TCase {
        std::vector<std::string> Arguments;
        std::string Product, Country, Language;
        bool Local, Free;
    };
    // Positionals are taken by their place in the whole argument list, switches included: "-free"
    // is both country and switch, and "-Local" first becomes the product. Missing positionals give
    // "", and the file's Free Version=1 is not used. A switch counts whatever value it carries, so
    // "-LOCAL=0" still turns local content on.
    const TCase Cases[] = {
        {{"VemtoCode", "Korea", "Korean", "-Local"}, "VemtoCode", "Korea", "Korean", true, false},
        {{"VemtoCode", "-free"}, "VemtoCode", "-free", "", false, true},
        {{"-Local", "VemtoCode"}, "-Local", "VemtoCode", "", true, false},
        {{"VemtoBlock", "Indonesia", "English", "-LOCAL=0", "-Free=yes"},
         "VemtoBlock",
         "Indonesia",
         "English",
         true,
         true},
    };
    for (const TCase &Case : Cases) {
        TPara::Obj().Assign(Case.Arguments);
        LoadSettings();
        SCOPED_TRACE(Case.Arguments.front());
        EXPECT_EQ(GetProductName(), Case.Product);
        EXPECT_EQ(GetCountry(), Case.Country);
        EXPECT_EQ(GetLanguage(), Case.Language);
        EXPECT_EQ(IsUseLocalContent(), Case.Local);
        EXPECT_EQ(IsFreeVersion(), Case.Free);
    }
}

TEST_F(TGlobalsTest, SwitchesAreStoredAsNameValueAndFoundWithoutCase)
{
    // Parameters() keeps only arguments without a leading "-", and each switch is stored as name
    // "=" value, with an empty value when none is given.
    TPara::Obj().Assign({"Product", "-Local", "-Port=COM3", "Country"});
    EXPECT_EQ(TPara::Obj().Parameters(), (std::vector<std::string>{"Product", "Country"}));
    EXPECT_EQ(TPara::Obj().Switchs(), (std::vector<std::string>{"Local=", "Port=COM3"}));
    // HasSwitch compares the whole name with case ignored, so the prefix "Loc" matches nothing.
    const std::pair<std::string, bool> Cases[] = {
        {"Local", true}, {"local", true}, {"PORT", true}, {"Free", false}, {"Loc", false}};
    for (const auto &[Name, Expected] : Cases)
        EXPECT_EQ(HasSwitch(Name), Expected) << Name;
}

TEST_F(TGlobalsTest, ContentAddressesFollowCountryProductLanguageAndBoard)
{
    struct TCase {
        std::vector<std::string> Arguments;
        std::string BoardType;
        std::string Root; // "" stands for the program folder
        std::string ContentPath;
    };
    const std::string Cdn = "http://cdn.vemtocode.com/contents/coding/html/";
    // The root is the country's server address plus the fixed content folder, so the unknown
    // "Mars" leaves only the relative folder, while "Select" in any case, or -Local, gives the
    // program folder. The path is product/language, with the board suffix added for one product
    // only, and never while the language is still "Select".
    const TCase Cases[] = {
        {{"VemtoCode", "Korea", "Korean"}, "Toru", Cdn, "VemtoCode/Korean-Toru/"},
        {{"VemtoCode", "korea", "Korean"}, "Kiva", Cdn, "VemtoCode/Korean/"},
        {{"VemtoBlock", "Korea", "Korean"}, "Toru", Cdn, "VemtoBlock/Korean/"},
        {{"VemtoCode", "SELECT", "Korean"}, "Toru", "", "VemtoCode/Korean-Toru/"},
        {{"VemtoCode", "Korea", "Korean", "-Local"}, "Toru", "", "VemtoCode/Korean-Toru/"},
        {{"VemtoCode", "Indonesia", "English"},
         "toru",
         "http://id.vemtocode.com/contents/coding/html/",
         "VemtoCode/English/"},
        {{"VemtoCode", "Vietnam", "English"},
         "Kiva",
         "http://learn.vemtocode.com/contents/coding/html/",
         "VemtoCode/English/"},
        {{"VemtoCode", "Mars", "English"}, "Kiva", "contents/coding/html/", "VemtoCode/English/"},
        // An ESP32 connected before a language is chosen keeps the chooser's folder.
        {{"VemtoCode", "Select", "Select"}, "Toru", "", "VemtoCode/Select/"},
        {{"VemtoCode", "Select", "select"}, "Toru", "", "VemtoCode/select/"},
    };
    for (const TCase &Case : Cases) {
        TPara::Obj().Assign(Case.Arguments);
        LoadSettings();
        SetBoardType(Case.BoardType);
        const std::string Root = Case.Root.empty() ? ProgramDir() : Case.Root;
        SCOPED_TRACE(Case.Arguments[1] + " " + Case.BoardType);
        EXPECT_EQ(GetContentRoot(), Root);
        EXPECT_EQ(GetContentPath(), Root + Case.ContentPath);
        EXPECT_EQ(GetBlockCodesPath(), Root + Case.ContentPath + "blockcodes/");
    }
}

TEST_F(TGlobalsTest, ServerTableIgnoresCaseAndTheSettingsFileOverridesIt)
{
    // The [servers] section adds entries and replaces built-in ones, with names matched
    // case-insensitively, so "KOREA" in the file answers "korea".
    WriteProgramFile("VemtoCode.ini", "[servers]\nKOREA=http://school.local/\nMars=http://mars/\n");
    TPara::Obj().Assign({"VemtoCode", "Korea", "Korean"});
    LoadSettings();
    // A country in neither the file nor the built-in table gives "", and two different built-in
    // names here share one address.
    const std::pair<std::string, std::string> Cases[] = {{"korea", "http://school.local/"},
                                                         {"AWS", "http://cdn.vemtocode.com/"},
                                                         {"china", "http://cdn.vemtocode.com/"},
                                                         {"MARS", "http://mars/"},
                                                         {"Japan", ""}};
    for (const auto &[Country, Address] : Cases)
        EXPECT_EQ(GetServerAddress(Country), Address) << Country;
    // The base follows the current country, so it takes the file's override.
    EXPECT_EQ(GetServerBase(), "http://school.local/");
}

TEST_F(TGlobalsTest, GetLanguageFallsBackUnlessExactlyKorean)
{
    // Only the exact spelling "Korean" survives a fallback; the argument-free GetLanguage returns
    // the stored value unchanged.
    const std::pair<std::string, std::string> Cases[] = {
        {"Korean", "Korean"}, {"korean", "English"}, {"English", "English"}, {"Select", "English"}};
    for (const auto &[Language, Expected] : Cases) {
        SetCountry("Korea", Language);
        EXPECT_EQ(GetLanguage("English"), Expected) << Language;
        EXPECT_EQ(GetLanguage(), Language);
    }
}

TEST_F(TGlobalsTest, SettersLogWhatTheySet)
{
    TDebugCapture Capture;
    SetCountry("Indonesia", "English");
    SetBoardType("Toru");
    EXPECT_EQ(GetCountry(), "Indonesia");
    EXPECT_EQ(GetBoardType(), "Toru");
    EXPECT_TRUE(Capture.Contains("[Zuna] SetCountry - Indonesia, English"));
    EXPECT_TRUE(Capture.Contains("[Zuna] SetBoardType - Toru"));
}

TEST_F(TGlobalsTest, BoardVersionNeedsItsLibraryFolderInTheProgramFolder)
{
    // Only these two library folders exist, so Kiva 1.2 and Toru 2.0 are the only pairs that can
    // be accepted.
    WriteProgramFile("common/py/Kiva/1.2/update.py", "");
    WriteProgramFile("common/py/Toru/2.0/update.py", "");
    TPara::Obj().Assign({"VemtoCode", "Korea", "Korean"});
    LoadSettings();
    struct TCase {
        std::string BoardType, Version, Expected;
    };
    // A missing folder, an empty version, ".." or a path reaching another board's existing folder
    // through ".." all give "unknown", and the log records the stored value.
    const TCase Cases[] = {
        {"Kiva", "1.2", "1.2"},  {"Kiva", "2.0", "unknown"}, {"Toru", "2.0", "2.0"},
        {"Kiva", "", "unknown"}, {"Kiva", "..", "unknown"},  {"Toru", "../Kiva/1.2", "unknown"},
    };
    for (const TCase &Case : Cases) {
        TDebugCapture Capture;
        SetBoardType(Case.BoardType);
        SetBoardVersion(Case.Version);
        EXPECT_EQ(GetBoardVersion(), Case.Expected) << Case.BoardType << " " << Case.Version;
        EXPECT_TRUE(Capture.Contains("[Zuna] SetBoardVersion - " + Case.Expected));
    }
    // The version is checked against the program folder, but the library path is built from the
    // content root, here Korea's server.
    SetBoardType("Kiva");
    SetBoardVersion("1.2");
    EXPECT_EQ(GetPythonLibPath(), "http://cdn.vemtocode.com/contents/coding/html/common/py/Kiva/1.2/");
}
