#pragma once

#include <QUrl>
#include <string>

// Navigation rules of the browser frame: the content addresses it builds and what becomes of
// the addresses the browser is about to visit. They read only the run settings and the
// platform session, so they are checked without a browser.

// The home page: "free.html" of the content folder in the free version, else its
// "index.html" with the session's subject codes and user id.
std::string HomeAddress();
// The platform login page of the country ("free.html" in the free version).
std::string LoginAddress();
// The lesson list of a level.
std::string LevelAddress(const std::string &ALevel);
// A page name or an address as GoURL loads it: an address with a scheme stays, a bare name
// is a page of the common folder, a name that begins with "./" a page of the content folder.
std::string PageAddress(const std::string &AURL);

// The address leads, over http or https, to the maker's site or the cloud storage (the host or
// one of its subdomains), which the desktop's browser opens.
bool IsExternalAddress(const std::string &AURL);
// The page AShownFile of one content folder, as the same page of AFolder, a sibling folder
// (another language, another board): empty when AShownFile is in AFolder already or in no
// sibling of it.
std::string SamePageInFolder(const std::string &AShownFile, const std::string &AFolder);
// The text from the last "." to the end; "" when a "\" or ":" follows that ".".
std::string AddressExtension(const std::string &AURL);
// The extension, lower-cased, names a program or an archive.
bool IsDownloadAddress(const std::string &AURL);

enum class TBrowseAction { Load, OpenExternal, Download };
// What becomes of a navigation to the address.
TBrowseAction BrowseAction(const std::string &AURL);

// A failed load under the content root that is not the error page itself, compared as
// lower-case text with "\" read as "/".
bool IsContentLoadError(const std::string &AFailedURL, const std::string &AContentRoot);

// The content in force is on a content server, not in the program folder.
bool IsRemoteContent();
// Pages at the address may use App and run the scripts the program sends to pages: it lies in
// the content in force (the program folder, or the content server of the country) or is one of
// the program's own pages (code editor, image editor, block game, simulation pages). A local
// page must lie in the program folder once symbolic links are followed.
bool IsTrustedPage(const QUrl &AUrl);
// A file of the program folder once symbolic links are followed: the only files pages may read.
bool IsProgramFile(const QUrl &AUrl);
// The address lies in the content in force (a program file, or the content server's folder), or
// is a document the page makes itself (data, blob, about): what a trusted page may reach.
bool IsContentAddress(const QUrl &AUrl);
// A call from a frame of the origin ACallerOrigin, in a page whose main frame shows APageUrl,
// comes from a trusted page's main frame (or a frame of the same origin, which can reach it
// anyway).
bool IsTrustedCaller(const QUrl &APageUrl, const QUrl &ACallerOrigin);

enum class TLoginAction { GoHome, GoLogin, MismatchLevel };
// Where the frame goes after a login result: the teachers' product takes only levels 3 and 6.
TLoginAction LoginAction(bool ALogined, const std::string &AProductName, const std::string &AUserLevel);

// The browser URL of an address as the frame builds it: addresses with a scheme are parsed,
// local paths become file URLs that keep their query and fragment.
QUrl AddressToUrl(const std::string &AAddress);
