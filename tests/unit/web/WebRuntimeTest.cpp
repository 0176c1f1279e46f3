/*
 * Checks TWebRuntime: the cache folder name derived from the first command-line argument, and the
 * single shared QWebEngineProfile. For the profile it tests the storage and cookie settings, the
 * user agent and the injected scripts, and what a loaded page reads as navigator.userAgent.
 */
#include <gtest/gtest.h>

#include <QWebEngineProfile>
#include <QWebEngineScriptCollection>
#include <memory>

#include "core/Disk.h"
#include "core/Para.h"
#include "frWebTestSupport.h"
#include "web/RealTimeGuard.h"
#include "web/WebPage.h"
#include "web/WebRuntime.h"
#include "web/frWeb.h"

namespace {

struct TCacheCase {
    const char *Name;
    std::vector<std::string> Arguments;
    std::string Folder;
};

void PrintTo(const TCacheCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class WebRuntimeCache : public ::testing::TestWithParam<TCacheCase>
{};

// The folder is the temp folder plus a fixed prefix and the first argument unchanged. With no
// arguments the prefix stands alone, later arguments are ignored, and spaces and plus signs are
// kept.
TEST_P(WebRuntimeCache, FolderIsNamedAfterTheFirstArgument)
{
    TWebTestProgram Program(GetParam().Arguments, {});
    EXPECT_EQ(TWebRuntime::CacheFolder(), GetTempFolder() + GetParam().Folder);
}

INSTANTIATE_TEST_SUITE_P(CommandLines, WebRuntimeCache,
                         ::testing::Values(TCacheCase{"NoArguments", {}, "VemtoIT-"},
                                           TCacheCase{
                                               "ProductFirst", {"VemtoCode", "Korea", "Korean"}, "VemtoIT-VemtoCode"},
                                           TCacheCase{"Unchanged", {"Vemto Code+1"}, "VemtoIT-Vemto Code+1"}),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

TEST(WebRuntimeProfile, KeepsCookiesAndCacheInItsFolderWithTheProgramsAgent)
{
    TWebTestProgram Program(TWebTestProgram::DefaultArguments(), {});
    QWebEngineProfile &Profile = TWebRuntime::Profile();
    // Two calls return the same object, so all frames share one profile.
    EXPECT_EQ(&Profile, &TWebRuntime::Profile());
    const QString Folder = QString::fromStdString(TWebRuntime::CacheFolder());
    EXPECT_FALSE(Profile.isOffTheRecord());
    EXPECT_EQ(Profile.cachePath(), Folder);
    EXPECT_EQ(Profile.persistentStoragePath(), Folder);
    EXPECT_EQ(Profile.httpCacheType(), QWebEngineProfile::DiskHttpCache);
    EXPECT_EQ(Profile.persistentCookiesPolicy(), QWebEngineProfile::ForcePersistentCookies);
    EXPECT_EQ(Profile.httpUserAgent(), "VemtoCodeApp");
    // Both the popup-name script and the real-time guard script are registered in the profile, so
    // pages using it receive them.
    EXPECT_FALSE(Profile.scripts()->find(TWebPage::PopupNameScript().name()).isEmpty());
    EXPECT_FALSE(Profile.scripts()->find(RealTimeGuardScript().name()).isEmpty());
}

TEST(WebRuntimeProfile, PagesSeeExactlyTheProgramsUserAgent)
{
    TWebTestProgram Program(TWebTestProgram::DefaultArguments(), TWebTestProgram::DefaultFiles());
    TfrWeb Frame;
    Frame.Prepare();
    ASSERT_TRUE(WaitForTitle(*Frame.Page(), "Home"));
    // The page sees the agent string exactly, with nothing appended to it.
    EXPECT_EQ(RunScript(*Frame.Page(), "navigator.userAgent").toString(), "VemtoCodeApp");
}

} // namespace
