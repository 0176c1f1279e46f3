/*
 * Table-driven checks of the navigation helpers: each suite runs a list of cases through one
 * function and compares the result. The address suite starts a throw-away program with the case's
 * arguments, stores a raw login result in the session, then builds the home, login, level or page
 * address; a leading "$" in the expected text is replaced by the program folder. The other suites
 * check which addresses open outside, download or load in place, when a failed load asks for the
 * error page, which page follows a login, how an address splits into URL parts, and how a shown
 * page maps into a sibling content folder.
 */
#include <gtest/gtest.h>

#include "core/Disk.h"
#include "frWebTestSupport.h"
#include "web/Classova.h"
#include "web/WebNavigation.h"

namespace {

// "$" at the start of an expected address stands for the program folder.
std::string Expand(const std::string &AText)
{
    // Only the first character is tested, so "$common/404.html" becomes the program folder
    // followed by "common/404.html"; the empty check keeps front() from being called on an empty
    // text, which is returned as is.
    return !AText.empty() && AText.front() == '$' ? GetExecPath() + AText.substr(1) : AText;
}

// Selects which builder a case calls; Level and Page pass the case's Argument to the builder, Home
// and Login ignore it.
enum class TBuild { Home, Login, Level, Page };

// Arguments is the command line: by the expected addresses, the first names the product folder,
// the second the folder of the login and level pages, the third the content folder, and "-Free"
// may follow. LoginResult is the raw session text, and Expected may start with "$".
struct TAddressCase {
    const char *Name;
    std::vector<std::string> Arguments;
    std::string LoginResult;
    TBuild Build;
    std::string Argument;
    std::string Expected;
};

// Lets the test framework print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const TAddressCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class FrWebAddress : public ::testing::TestWithParam<TAddressCase>
{};

// The program object must exist while the builder runs, since it supplies the folder and
// arguments; the login result is set after it because its constructor logs out.
TEST_P(FrWebAddress, IsBuiltFromSettingsAndSession)
{
    const TAddressCase &Case = GetParam();
    TWebTestProgram Program(Case.Arguments, {});
    TClassova::Obj().SetLoginResult(Case.LoginResult);
    std::string Address;
    switch (Case.Build) {
    case TBuild::Home:
        Address = HomeAddress();
        break;
    case TBuild::Login:
        Address = LoginAddress();
        break;
    case TBuild::Level:
        Address = LevelAddress(Case.Argument);
        break;
    case TBuild::Page:
        Address = PageAddress(Case.Argument);
        break;
    }
    EXPECT_EQ(Address, Expand(Case.Expected));
}

// Korean and KoreanFree differ only in the trailing "-Free", which swaps home and login for the
// content folder's free.html.
const std::vector<std::string> Korean = {"VemtoWebTest", "Select", "Korean"};
const std::vector<std::string> KoreanFree = {"VemtoWebTest", "Select", "Korean", "-Free"};
// A successful login text: a status line, then "|"-separated fields whose ID and Access Subject
// Code become user_id and gcodes, giving "gcodes=A1,B2&user_id=kim" in the home and login
// addresses.
const std::string Kim = "status:000\nID:kim|Access Level:3|Access Subject Code:A1,B2";

INSTANTIATE_TEST_SUITE_P(
    Addresses, FrWebAddress,
    ::testing::Values(
        TAddressCase{"HomeWithSession", Korean, Kim, TBuild::Home, "",
                     "$VemtoWebTest/Korean/index.html?gcodes=A1,B2&user_id=kim"},
        TAddressCase{"HomeLoggedOut", Korean, "", TBuild::Home, "", "$VemtoWebTest/Korean/index.html?gcodes=&user_id="},
        TAddressCase{"HomeValuesNotEncoded", Korean, "status:000\nID:a b|Access Subject Code:x y&z%", TBuild::Home, "",
                     "$VemtoWebTest/Korean/index.html?gcodes=x y&z%&user_id=a b"},
        TAddressCase{"HomeFree", KoreanFree, Kim, TBuild::Home, "", "$VemtoWebTest/Korean/free.html"},
        TAddressCase{"LoginUsesCountry", Korean, Kim, TBuild::Login, "",
                     "$VemtoWebTest/Select/login-Select.html?gcodes=A1,B2&user_id=kim"},
        TAddressCase{"LoginFree", KoreanFree, Kim, TBuild::Login, "", "$VemtoWebTest/Korean/free.html"},
        TAddressCase{"Level", Korean, Kim, TBuild::Level, "2", "$VemtoWebTest/Select/list-Select.html?gcode=2"},
        TAddressCase{"BareName", Korean, "", TBuild::Page, "connect_English", "$common/connect_English.html"},
        TAddressCase{"NameTrimmed", Korean, "", TBuild::Page, " \t404.html\r\n", "$common/404.html"},
        TAddressCase{"HtmlWithQueryKept", Korean, "", TBuild::Page, "page.html?x=1&y=2", "$common/page.html?x=1&y=2"},
        TAddressCase{"DotSlashFromContent", Korean, "", TBuild::Page, "./lesson", "$VemtoWebTest/Korean/lesson.html"},
        TAddressCase{"DotSlashWithQuery", Korean, "", TBuild::Page, "./a.html?q=1", "$VemtoWebTest/Korean/a.html?q=1"},
        TAddressCase{"HttpsStays", Korean, "", TBuild::Page, "https://example.com/p", "https://example.com/p"},
        TAddressCase{"SchemeAnywhere", Korean, "", TBuild::Page, "go file://x", "go file://x"},
        TAddressCase{"CapitalSchemeIsRelative", Korean, "", TBuild::Page, "HTTP://example.com/p",
                     "$common/HTTP://example.com/p.html"}),
    [](const auto &AInfo) { return std::string(AInfo.param.Name); });

// Address is the link being followed and Action is where it is expected to go.
struct TBrowseCase {
    const char *Name;
    std::string Address;
    TBrowseAction Action;
};

void PrintTo(const TBrowseCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class FrWebBrowse : public ::testing::TestWithParam<TBrowseCase>
{};

TEST_P(FrWebBrowse, DecidesWhereTheAddressGoes)
{
    // Only the address decides the action; no program folder or session is set up for these cases.
    EXPECT_EQ(BrowseAction(GetParam().Address), GetParam().Action);
}

// The host decides external opening: a listed host opens outside in any letter case and with any
// subdomain, even for a .zip, but not when the name appears only in the query, the path, a file
// path, as a prefix, a suffix, a user name, or with a scheme other than http or https. Otherwise
// an address ending in .zip, .exe or .7z, in any case, downloads; a query after the extension, a
// backslash after the dot, or a last segment with no extension keeps it loading in place.
INSTANTIATE_TEST_SUITE_P(
    Navigations, FrWebBrowse,
    ::testing::Values(TBrowseCase{"MakerSite", "https://vemtocode.org/shop", TBrowseAction::OpenExternal},
                      TBrowseCase{"StorageAnyCase", "HTTPS://Drive.Google.com/file/d/1", TBrowseAction::OpenExternal},
                      TBrowseCase{"ExternalArchive", "https://vemtocode.org/tool.zip", TBrowseAction::OpenExternal},
                      TBrowseCase{"MakerSubdomain", "https://shop.vemtocode.org/a", TBrowseAction::OpenExternal},
                      TBrowseCase{"HostOnlyInQuery", "http://127.0.0.1:8000/?vemtocode.org", TBrowseAction::Load},
                      TBrowseCase{"HostOnlyInPath", "http://127.0.0.1:8000/drive.google.com/x", TBrowseAction::Load},
                      TBrowseCase{"HostAsPrefix", "https://vemtocode.org.example.net/", TBrowseAction::Load},
                      TBrowseCase{"HostAsSuffix", "https://evilvemtocode.org/", TBrowseAction::Load},
                      TBrowseCase{"HostAsUser", "https://vemtocode.org@example.net/", TBrowseAction::Load},
                      TBrowseCase{"OtherScheme", "ftp://vemtocode.org/a", TBrowseAction::Load},
                      TBrowseCase{"FileWithHostName", "file:///tmp/vemtocode.org/a.html", TBrowseAction::Load},
                      TBrowseCase{"Zip", "file:///p/VemtoWebTest/tool.zip", TBrowseAction::Download},
                      TBrowseCase{"ExeCapitals", "http://h/a/Setup.EXE", TBrowseAction::Download},
                      TBrowseCase{"SevenZip", "http://h/a/b.7z", TBrowseAction::Download},
                      TBrowseCase{"QueryAfterZip", "http://h/a/b.zip?x=1", TBrowseAction::Load},
                      TBrowseCase{"Page", "http://h/a/b.html", TBrowseAction::Load},
                      TBrowseCase{"NoDotAfterLastColon", "http://1.2.3.4:8080/tool", TBrowseAction::Load},
                      TBrowseCase{"BackslashAfterDot", "C:\\files.zip\\readme", TBrowseAction::Load},
                      TBrowseCase{"Blank", "about:blank", TBrowseAction::Load}),
    [](const auto &AInfo) { return std::string(AInfo.param.Name); });

// Failed is the address that did not load, Root the content root it is compared with, and Error
// whether the error page should be asked for.
struct TLoadErrorCase {
    const char *Name;
    std::string Failed;
    std::string Root;
    bool Error;
};

void PrintTo(const TLoadErrorCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class FrWebLoadError : public ::testing::TestWithParam<TLoadErrorCase>
{};

TEST_P(FrWebLoadError, AsksForTheErrorPageOnlyUnderTheContentRoot)
{
    EXPECT_EQ(IsContentLoadError(GetParam().Failed, GetParam().Root), GetParam().Error);
}

// The failed address counts when it starts with the root, compared without regard to case and with
// backslashes matching slashes; a file URL is compared by its path, a web root with its scheme.
// The error page itself never counts, so a missing 404.html is not asked for again.
INSTANTIATE_TEST_SUITE_P(
    Failures, FrWebLoadError,
    ::testing::Values(TLoadErrorCase{"UnderRoot", "file:///p/Prog/common/x.html", "/p/Prog/", true},
                      TLoadErrorCase{"CaseIgnored", "file:///P/PROG/common/x.html", "/p/prog/", true},
                      TLoadErrorCase{"BackslashRoot", "file:///C:/Prog/x.html", "C:\\Prog\\", true},
                      TLoadErrorCase{"ServerRoot", "https://cdn.example.com/contents/coding/html/a/b.html",
                                     "https://cdn.example.com/contents/coding/html/", true},
                      TLoadErrorCase{"ErrorPageItself", "file:///p/Prog/common/404.html", "/p/Prog/", false},
                      TLoadErrorCase{"Elsewhere", "https://other.example.com/x.html", "/p/Prog/", false}),
    [](const auto &AInfo) { return std::string(AInfo.param.Name); });

// Logined and Level come from the session, Product from the command line.
struct TLoginCase {
    const char *Name;
    bool Logined;
    std::string Product;
    std::string Level;
    TLoginAction Action;
};

void PrintTo(const TLoginCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class FrWebLogin : public ::testing::TestWithParam<TLoginCase>
{};

TEST_P(FrWebLogin, ChoosesThePageAfterTheLoginResult)
{
    const TLoginCase &Case = GetParam();
    EXPECT_EQ(LoginAction(Case.Logined, Case.Product, Case.Level), Case.Action);
}

// A logged-out session leads to the login page for both products. A logged-in teacher product goes
// home only at level 3 or 6, and any other or missing level is a mismatch; the student product
// goes home at any level, empty included.
INSTANTIATE_TEST_SUITE_P(
    Results, FrWebLogin,
    ::testing::Values(TLoginCase{"LoggedOut", false, "VemtoCode", "3", TLoginAction::GoLogin},
                      TLoginCase{"LoggedOutTeacher", false, "VemtoCodeTeacher", "3", TLoginAction::GoLogin},
                      TLoginCase{"TeacherLevel3", true, "VemtoCodeTeacher", "3", TLoginAction::GoHome},
                      TLoginCase{"TeacherLevel6", true, "VemtoCodeTeacher", "6", TLoginAction::GoHome},
                      TLoginCase{"TeacherLevel4", true, "VemtoCodeTeacher", "4", TLoginAction::MismatchLevel},
                      TLoginCase{"TeacherNoLevel", true, "VemtoCodeTeacher", "", TLoginAction::MismatchLevel},
                      TLoginCase{"StudentAnyLevel", true, "VemtoCode", "4", TLoginAction::GoHome},
                      TLoginCase{"StudentNoLevel", true, "VemtoCode", "", TLoginAction::GoHome}),
    [](const auto &AInfo) { return std::string(AInfo.param.Name); });

// The expected parts are compared with QUrl's scheme, path, query and fragment as text.
struct TUrlCase {
    const char *Name;
    std::string Address;
    std::string Scheme;
    std::string Path;
    std::string Query;
    std::string Fragment;
};

void PrintTo(const TUrlCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class FrWebUrl : public ::testing::TestWithParam<TUrlCase>
{};

TEST_P(FrWebUrl, LocalPathsKeepTheirQuery)
{
    const TUrlCase &Case = GetParam();
    const QUrl Url = AddressToUrl(Case.Address);
    EXPECT_EQ(Url.scheme().toStdString(), Case.Scheme);
    EXPECT_EQ(Url.path().toStdString(), Case.Path);
    EXPECT_EQ(Url.query().toStdString(), Case.Query);
    EXPECT_EQ(Url.fragment().toStdString(), Case.Fragment);
}

// A plain local path becomes a file URL whose "?" and "#" still split off query and fragment
// instead of staying in the file name, and the space in "/tmp/a b" comes back as a space from
// path(). In "about:blank", "blank" is the path.
INSTANTIATE_TEST_SUITE_P(
    Addresses, FrWebUrl,
    ::testing::Values(TUrlCase{"LocalWithQuery", "/tmp/a b/index.html?gcodes=A1,B2&user_id=kim", "file",
                               "/tmp/a b/index.html", "gcodes=A1,B2&user_id=kim", ""},
                      TUrlCase{"LocalWithFragment", "/tmp/p.html#top", "file", "/tmp/p.html", "", "top"},
                      TUrlCase{"LocalQueryAndFragment", "/tmp/p.html?x=1#top", "file", "/tmp/p.html", "x=1", "top"},
                      TUrlCase{"LocalPlain", "/tmp/p.html", "file", "/tmp/p.html", "", ""},
                      TUrlCase{"Web", "http://h/x.html?y=1", "http", "/x.html", "y=1", ""},
                      TUrlCase{"FileUrl", "file:///tmp/r.html?ex_login_result.asp", "file", "/tmp/r.html",
                               "ex_login_result.asp", ""},
                      TUrlCase{"Blank", "about:blank", "about", "blank", "", ""}),
    [](const auto &AInfo) { return std::string(AInfo.param.Name); });

// Shown is the page on screen, Folder the content folder to move to, Expected the new page or
// empty for no move.
struct TFolderCase {
    const char *Name;
    std::string Shown;
    std::string Folder;
    std::string Expected;
};

void PrintTo(const TFolderCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class FrWebSamePage : public ::testing::TestWithParam<TFolderCase>
{};

TEST_P(FrWebSamePage, MovesOnlyBetweenSiblingContentFolders)
{
    EXPECT_EQ(SamePageInFolder(GetParam().Shown, GetParam().Folder), GetParam().Expected);
}

// The page moves to the same relative path under Folder when it sits in a sibling folder of the
// same parent, so "English-Toru/a/b.html" becomes "Korean-Toru/a/b.html". The result is empty when
// the page is already in Folder, lies outside the parent, sits directly in the parent, or no
// folder is given.
INSTANTIATE_TEST_SUITE_P(
    Folders, FrWebSamePage,
    ::testing::Values(TFolderCase{"SameFolder", "/p/VemtoCode/Korean-Toru/lesson-blink.html",
                                  "/p/VemtoCode/Korean-Toru/", ""},
                      TFolderCase{"AnotherBoard", "/p/VemtoCode/Korean/index.html", "/p/VemtoCode/Korean-Toru/",
                                  "/p/VemtoCode/Korean-Toru/index.html"},
                      TFolderCase{"AnotherLanguageDeeper", "/p/VemtoCode/English-Toru/a/b.html",
                                  "/p/VemtoCode/Korean-Toru/", "/p/VemtoCode/Korean-Toru/a/b.html"},
                      TFolderCase{"NotContent", "/p/common/error.html", "/p/VemtoCode/Korean-Toru/", ""},
                      TFolderCase{"FileBesideTheFolders", "/p/VemtoCode/readme.html", "/p/VemtoCode/Korean-Toru/", ""},
                      TFolderCase{"NoFolder", "/p/VemtoCode/Korean/index.html", "", ""}),
    [](const auto &AInfo) { return std::string(AInfo.param.Name); });

} // namespace
