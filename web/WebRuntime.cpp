#include "web/WebRuntime.h"

#include <QCoreApplication>
#include <QWebEngineProfile>
#include <QWebEngineScriptCollection>

#include "core/Disk.h"
#include "core/Para.h"
#include "support/DebugTools.h"
#include "web/AppBridge.h"
#include "web/WebPage.h"

namespace {

QWebEngineProfile *SharedProfile = nullptr;

std::string FirstArgument()
{
    const std::vector<std::string> &Arguments = TPara::Obj().Arguments();
    return Arguments.empty() ? std::string() : Arguments.front();
}

} // namespace

void TWebRuntime::Initialize()
{
    if (SharedProfile)
        return;
    const QString Folder = QString::fromStdString(CacheFolder());
    // Owned by the application so that it outlives every page and goes before the runtime.
    SharedProfile = new QWebEngineProfile(QString::fromStdString("VemtoIT-" + FirstArgument()),
                                          QCoreApplication::instance());
    SharedProfile->setPersistentStoragePath(Folder);
    SharedProfile->setCachePath(Folder);
    SharedProfile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
    SharedProfile->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
    SharedProfile->setHttpUserAgent(UserAgent());
    SharedProfile->scripts()->insert(TWebPage::PopupNameScript());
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
