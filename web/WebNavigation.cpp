/*
 * Builds the addresses the browser frame loads and classifies the addresses it is about to visit.
 * The builders join the content, common and select paths from the run settings with the session's
 * codes and user id. The classifiers turn an address into a browse action, a trust decision or a
 * reach decision. Trust rests on two shared tests: a local file must lie in the program folder,
 * and a remote address must share the scheme, host, port and path prefix of the server base, which
 * counts only while the content root is remote.
 */
#include "web/WebNavigation.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include <QDir>
#include <QRegularExpression>

#include "core/Disk.h"
#include "core/Globals.h"
#include "support/ZunaLibBase.h"
#include "web/Classova.h"

namespace {

// The maker's web domain and the cloud storage provider's domain.
const char *const ExternalHosts[] = {"vemtocode.org", "drive.google.com"};

// Looked up as a substring of this one text, each extension with its own dot; the caller
// lower-cases first, so ".ZIP" is found as ".zip".
const char *const DownloadExtensions = ".exe .zip .7z";

std::string LowerCase(std::string AText)
{
    // The lambda takes unsigned char because std::tolower of a negative char is undefined.
    std::transform(AText.begin(), AText.end(), AText.begin(),
                   [](unsigned char C) { return static_cast<char>(std::tolower(C)); });
    return AText;
}

bool Contains(const std::string &AText, const std::string &ASub)
{
    return AText.find(ASub) != std::string::npos;
}

bool StartsWith(const std::string &AText, const std::string &APrefix)
{
    // When APrefix is longer than AText the comparison simply fails; position 0 is always valid,
    // so nothing throws.
    return AText.compare(0, APrefix.size(), APrefix) == 0;
}

std::string FreeAddress()
{
    return GetContentPath() + "free.html";
}

std::string SelectPage(const std::string &APage)
{
    return GetContentRoot() + GetProductName() + "/Select/" + APage;
}

// The program's own pages, named relative to the program folder; they are trusted whichever
// content is in force.
bool IsOwnPage(const QString &ARelative)
{
    // Anchored at both ends, so the whole relative path must match; "[^/]+" allows exactly one
    // folder under simulation.
    static const QRegularExpression OwnPages(
        "^(common/edit\\.html|ImageEditor/index\\.html|VemtoBlock/VemtoBlock\\.html"
        "|common/simulation/[^/]+/index\\.html)$");
    return OwnPages.match(ARelative).hasMatch();
}

// The file's path relative to the program folder, once symbolic links are followed; none for a
// file elsewhere.
std::optional<QString> ProgramRelativePath(const QUrl &AUrl)
{
#ifdef Q_OS_WIN
    // Windows file names ignore case, so the prefix test must too.
    constexpr Qt::CaseSensitivity FileNameCase = Qt::CaseInsensitive;
#else
    constexpr Qt::CaseSensitivity FileNameCase = Qt::CaseSensitive;
#endif
    if (!AUrl.isLocalFile())
        return std::nullopt;
    const QString Program = QString::fromStdString(GetExecPath());
    // cleanPath folds "." and ".." segments first, so a path that climbs out of the program folder
    // does not keep its prefix.
    const QString Path = QDir::cleanPath(AUrl.toLocalFile());
    if (!Path.startsWith(Program, FileNameCase))
        return std::nullopt;
    // With a program path "/opt/app/" and the file "/opt/app/common/edit.html", this is
    // "common/edit.html", the form IsOwnPage matches.
    const QString Relative = Path.mid(Program.size());
    // An empty result from FileInFolder rejects the path even though its text begins with the
    // program folder.
    if (FileInFolder(Program.toStdString(), Relative.toStdString()).empty())
        return std::nullopt;
    return Relative;
}

bool IsTrustedLocalPage(const QUrl &AUrl)
{
    const std::optional<QString> Relative = ProgramRelativePath(AUrl);
    // With local content every program file is trusted; with remote content only the program's own
    // pages are.
    return Relative && (!IsRemoteContent() || IsOwnPage(*Relative));
}

// Same scheme, host and port, the default port of the scheme standing in for none.
bool SameOrigin(const QUrl &A, const QUrl &B)
{
    const auto Port = [](const QUrl &AUrl) {
        return AUrl.port(AUrl.scheme().compare("https", Qt::CaseInsensitive) == 0 ? 443 : 80);
    };
    return A.scheme().compare(B.scheme(), Qt::CaseInsensitive) == 0
           && A.host().compare(B.host(), Qt::CaseInsensitive) == 0 && Port(A) == Port(B);
}

bool IsContentServerAddress(const QUrl &AUrl)
{
    const QUrl Base(QString::fromStdString(GetServerBase()));
    // The host check keeps a base without a host from matching other host-less URLs. The path test
    // is plain text: a base path "/content/" accepts "/content/x.html".
    return IsRemoteContent() && !Base.host().isEmpty() && SameOrigin(AUrl, Base) && AUrl.path().startsWith(Base.path());
}

std::string ComparableAddress(std::string AText)
{
    // Backslashes become slashes before lower-casing, so a Windows path given as the root still
    // matches the same file written in a file URL.
    std::replace(AText.begin(), AText.end(), '\\', '/');
    return LowerCase(AText);
}

} // namespace

std::string HomeAddress()
{
    if (IsFreeVersion())
        return FreeAddress();
    const TClassova &Session = TClassova::Obj();
    return GetContentPath() + "index.html?gcodes=" + Session.Codes() + "&user_id=" + Session.UserID();
}

std::string LoginAddress()
{
    if (IsFreeVersion())
        return FreeAddress();
    const TClassova &Session = TClassova::Obj();
    return SelectPage("login-" + GetCountry() + ".html?gcodes=" + Session.Codes() + "&user_id=" + Session.UserID());
}

std::string LevelAddress(const std::string &ALevel)
{
    return SelectPage("list-" + GetCountry() + ".html?gcode=" + ALevel);
}

std::string PageAddress(const std::string &AURL)
{
    std::string Result = Trim(AURL);
    // The scheme is searched anywhere in the text, not only at its start.
    if (Contains(Result, "http://") || Contains(Result, "https://") || Contains(Result, "file://"))
        return Result;
    // "menu" becomes the common path plus "menu.html"; "./lesson" becomes "./lesson.html", then
    // loses its "./" and gets the content path.
    const bool FromContent = StartsWith(Result, "./");
    if (!FromContent)
        Result = GetCommonPath() + Result;
    if (!Contains(Result, ".html"))
        Result += ".html";
    if (FromContent)
        Result = GetContentPath() + Result.substr(2);
    return Result;
}

std::string SamePageInFolder(const std::string &AShownFile, const std::string &AFolder)
{
    // AFolder ends with "/". With AFolder "c/en/" and AShownFile "c/de/p.html", ParentEnd is 1,
    // the parent "c/" matches, SiblingEnd is 4, and the result is "c/en/p.html".
    if (AFolder.size() < 2 || AShownFile.starts_with(AFolder))
        return {};
    // Searching from size - 2 skips the folder's own trailing slash; the size check above keeps
    // that index from wrapping.
    const std::size_t ParentEnd = AFolder.find_last_of('/', AFolder.size() - 2);
    if (ParentEnd == std::string::npos || !AShownFile.starts_with(AFolder.substr(0, ParentEnd + 1)))
        return {};
    const std::size_t SiblingEnd = AShownFile.find('/', ParentEnd + 1);
    if (SiblingEnd == std::string::npos)
        return {};
    return AFolder + AShownFile.substr(SiblingEnd + 1);
}

bool IsExternalAddress(const std::string &AURL)
{
    // The host itself is compared, so a name that only appears in the path or the query, or as
    // the start of some other domain, sends nothing to the desktop's browser.
    const QUrl Url(QString::fromStdString(Trim(AURL)), QUrl::StrictMode);
    const QString Scheme = Url.scheme().toLower();
    if (!Url.isValid() || (Scheme != "http" && Scheme != "https"))
        return false;
    const QString Host = Url.host().toLower();
    return std::any_of(std::begin(ExternalHosts), std::end(ExternalHosts),
                       [&](const char *AHost) { return Host == AHost || Host.endsWith(QString(".") + AHost); });
}

std::string AddressExtension(const std::string &AURL)
{
    const size_t Dot = AURL.rfind('.');
    // A ":" or "\" after the dot means the dot lies in a drive or folder part: "C:\a.b\file" gives
    // "".
    if (Dot == std::string::npos || AURL.find_first_of("\\:", Dot) != std::string::npos)
        return "";
    return AURL.substr(Dot);
}

bool IsDownloadAddress(const std::string &AURL)
{
    const std::string Extension = LowerCase(AddressExtension(AURL));
    // The empty check is needed because an empty text is found in any string.
    return !Extension.empty() && Contains(DownloadExtensions, Extension);
}

TBrowseAction BrowseAction(const std::string &AURL)
{
    if (IsExternalAddress(AURL))
        return TBrowseAction::OpenExternal;
    if (IsDownloadAddress(AURL))
        return TBrowseAction::Download;
    return TBrowseAction::Load;
}

bool IsContentLoadError(const std::string &AFailedURL, const std::string &AContentRoot)
{
    const std::string Failed = ComparableAddress(AFailedURL);
    // Both texts pass through ComparableAddress, so a root written with capitals or backslashes
    // still matches.
    return Contains(Failed, ComparableAddress(AContentRoot)) && !Contains(Failed, "404.html");
}

bool IsRemoteContent()
{
    const std::string Root = LowerCase(GetContentRoot());
    return StartsWith(Root, "http://") || StartsWith(Root, "https://");
}

bool IsTrustedPage(const QUrl &AUrl)
{
    if (AUrl.isLocalFile())
        return IsTrustedLocalPage(AUrl);
    return IsContentServerAddress(AUrl);
}

bool IsProgramFile(const QUrl &AUrl)
{
    return ProgramRelativePath(AUrl).has_value();
}

bool IsContentAddress(const QUrl &AUrl)
{
    // Data, blob and blank documents are made by the page itself and lead nowhere.
    static const QStringList PageMade = {"data", "blob", "about"};
    if (PageMade.contains(AUrl.scheme(), Qt::CaseInsensitive))
        return true;
    return IsProgramFile(AUrl) || IsContentServerAddress(AUrl);
}

bool IsTrustedCaller(const QUrl &APageUrl, const QUrl &ACallerOrigin)
{
    // The page must be trusted and the caller's origin must equal the page's; either alone is
    // refused.
    return IsTrustedPage(APageUrl) && SameOrigin(APageUrl, ACallerOrigin);
}

TLoginAction LoginAction(bool ALogined, const std::string &AProductName, const std::string &AUserLevel)
{
    if (!ALogined)
        return TLoginAction::GoLogin;
    // The level is looked for inside "3, 6", so "3" and "6" pass and "4" does not; empty is
    // excluded first because it is found in any text.
    const bool LevelAccepted = !AUserLevel.empty() && Contains("3, 6", AUserLevel);
    // A product without "Teacher" in its name goes home whatever the level.
    if (Contains(AProductName, "Teacher") && !LevelAccepted)
        return TLoginAction::MismatchLevel;
    return TLoginAction::GoHome;
}

QUrl AddressToUrl(const std::string &AAddress)
{
    const QString Address = QString::fromStdString(AAddress);
    const QUrl Parsed(Address, QUrl::TolerantMode);
    // A one-letter scheme is a drive letter, not a scheme.
    if (Parsed.scheme().size() > 1)
        return Parsed;
    const qsizetype Tail = Address.indexOf(QRegularExpression("[?#]"));
    // When there is no "?" or "#", Tail is -1 and left(-1) keeps the whole text.
    QUrl Result = QUrl::fromLocalFile(Address.left(Tail));
    if (Tail < 0)
        return Result;
    const QString Rest = Address.mid(Tail);
    const qsizetype Hash = Rest.indexOf('#');
    if (Rest.startsWith('?'))
        Result.setQuery(Rest.mid(1, Hash < 0 ? -1 : Hash - 1), QUrl::TolerantMode);
    if (Hash >= 0)
        Result.setFragment(Rest.mid(Hash + 1), QUrl::TolerantMode);
    return Result;
}
