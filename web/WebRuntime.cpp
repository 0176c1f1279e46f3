#include "web/WebRuntime.h"

#include <QCoreApplication>
#include <QWebEngineProfile>
#include <QWebEngineScriptCollection>
#include <QtGlobal>

#include "core/BrowserSwitches.h"
#include "core/Disk.h"
#include "core/Para.h"
#include "platform/SystemProcess.h"
#include "support/DebugTools.h"
#include "web/AppBridge.h"
#include "web/ContentGuard.h"
#include "web/RealTimeGuard.h"
#include "web/WebPage.h"

namespace {

QWebEngineProfile *SharedProfile = nullptr;

std::string FirstArgument()
{
    const std::vector<std::string> &Arguments = TPara::Obj().Arguments();
    return Arguments.empty() ? std::string() : Arguments.front();
}

#ifndef Q_OS_WIN
// The browser's sandbox refuses the superuser, and without it no page would ever show: a
// program started as root (a classroom machine set up from a root shell) runs its pages
// unsandboxed, as the browser itself allows only that way.
void LetTheBrowserStartAsRoot()
{
    if (!RunsAsAdministrator() || qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        return;
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    DebugOutput("TWebRuntime.Initialize - started as root, so the pages run without the browser's sandbox");
}
#endif

} // namespace

void TWebRuntime::Initialize()
{
    if (SharedProfile)
        return;
#ifndef Q_OS_WIN
    LetTheBrowserStartAsRoot();
#endif
    RestrictBrowserNetwork();
    const QString Folder = QString::fromStdString(CacheFolder());
    // Owned by the application so that it outlives every page and goes before the runtime.
    SharedProfile =
        new QWebEngineProfile(QString::fromStdString("VemtoIT-" + FirstArgument()), QCoreApplication::instance());
    SharedProfile->setPersistentStoragePath(Folder);
    SharedProfile->setCachePath(Folder);
    SharedProfile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
    SharedProfile->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
    SharedProfile->setHttpUserAgent(UserAgent());
    SharedProfile->scripts()->insert(TWebPage::PopupNameScript());
    SharedProfile->scripts()->insert(RealTimeGuardScript());
    SharedProfile->setUrlRequestInterceptor(new TContentGuard(SharedProfile));
    InstallAppBridge(*SharedProfile);
    DebugOutput("TWebRuntime.Initialize - " + Folder.toStdString());
}

QWebEngineProfile &TWebRuntime::Profile()
{
    Initialize();
    return *SharedProfile;
}

std::string TWebRuntime::CacheFolder()
{
    return GetTempFolder() + "VemtoIT-" + FirstArgument();
}

const char *TWebRuntime::UserAgent()
{
    return "VemtoCodeApp";
}
