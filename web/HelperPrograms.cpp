/*
 * Builds helper program paths and starts the helpers or the desktop browser only after checking
 * each argument's shape. Every refusal writes a debug line and returns false.
 */
#include "web/HelperPrograms.h"

#include <QUrl>
#include <algorithm>

#include "core/Disk.h"
#include "core/Sys.h"
#include "skin/ShellOpen.h"
#include "support/DebugTools.h"
#include "web/WebNavigation.h"

namespace {

bool HasControlCharacter(const std::string &AText)
{
    // Tab, line ends and DEL count as control characters too.
    return std::any_of(AText.begin(), AText.end(), [](unsigned char C) { return C < 0x20 || C == 0x7F; });
}

} // namespace

std::string HelperProgramFile(const std::string &AName)
{
#ifdef Q_OS_WIN
    return GetExecPath() + AName + ".exe";
#else
    return GetExecPath() + AName;
#endif
}

bool IsHttpAddress(const std::string &AText)
{
    if (HasControlCharacter(AText) || AText.find(' ') != std::string::npos)
        return false;
    // Strict mode makes the parse fail on characters a URL may not hold.
    const QUrl Url(QString::fromStdString(AText), QUrl::StrictMode);
    const QString Scheme = Url.scheme().toLower();
    return Url.isValid() && (Scheme == "http" || Scheme == "https") && !Url.host().isEmpty();
}

std::string DownloaderParameters(const std::string &AURL)
{
    std::string Result;
    // Only spaces are encoded, so a later check still sees every other character as given.
    for (char C : AURL)
        Result += C == ' ' ? std::string("%20") : std::string(1, C);
    return Result;
}

bool StartDownloader(const std::string &AURL)
{
    const std::string Address = DownloaderParameters(AURL);
    if (!IsHttpAddress(Address)) {
        DebugOutput("StartDownloader - refused, not an http(s) address: " + AURL);
        return false;
    }
    ShellOpen(HelperProgramFile("Downloader"), {Address});
    return true;
}

bool StartCallStudent(const std::string &AId, const std::string &AScreenShot)
{
    // Only ASCII letters and digits pass, and an empty id is refused.
    const bool PlainId = !AId.empty() && std::all_of(AId.begin(), AId.end(), [](unsigned char C) {
        return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9');
    });
    if (!PlainId || HasControlCharacter(AScreenShot)) {
        DebugOutput("StartCallStudent - refused, id or screen_shot of another shape: " + AScreenShot);
        return false;
    }
    // Each value goes as one whole argument with its prefix, so no spaces in it split it.
    ShellOpen(HelperProgramFile("call_student"), {"-id=" + AId, "-screen_shot=" + AScreenShot});
    return true;
}

bool OpenInDesktopBrowser(const std::string &AURL)
{
    if (!IsExternalAddress(AURL)) {
        DebugOutput("OpenInDesktopBrowser - refused, not an http(s) address of the allowed sites: " + AURL);
        return false;
    }
    ShellOpen(AURL);
    return true;
}
