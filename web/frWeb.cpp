/*
 * Hosts one web engine view inside a child placeholder widget; the view and its page are created
 * lazily by Prepare or StartAtHome. Navigation goes through do_Go, which skips building the
 * address while browsing is disabled, and do_Load, which records the address before loading it.
 * The page's load signals drive the rest: the first blank load leads home, finished loads may hide
 * overflow, the login result page is read back as HTML, and failed content loads go to the 404
 * page.
 */
#include "web/frWeb.h"

#include <optional>

#include <QFileInfo>
#include <QMenu>
#include <QVBoxLayout>
#include <QWebEngineLoadingInfo>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "core/Core.h"
#include "core/Globals.h"
#include "core/MultiLanguage.h"
#include "support/DebugTools.h"
#include "web/BoardCallScript.h"
#include "web/Classova.h"
#include "web/WebNavigation.h"
#include "web/WebPage.h"
#include "web/WebRuntime.h"

namespace {

// Applied after each load end, because every new document starts with its own style.
const char *const HideOverflowScript = "document.documentElement.style.overflow = 'hidden'";

// The layout is installed on AParent, which owns it; zero margins and spacing let the child cover
// the parent entirely.
void FillParent(QWidget &AParent, QWidget &AChild)
{
    auto *Layout = new QVBoxLayout(&AParent);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(0);
    Layout->addWidget(&AChild);
}

} // namespace

TfrWeb::TfrWeb(QWidget *AParent) : TWebFrame(AParent), FCEFWindowParent(new QWidget(this))
{
    setObjectName("frWeb");
    FCEFWindowParent->setObjectName("CEFWindowParent");
    FillParent(*this, *FCEFWindowParent);
}

TfrWeb::~TfrWeb()
{
    // A page being torn down may still report and answer; none of it reaches the frame now.
    *FAlive = false;
    if (FPage)
        FPage->disconnect(this);
    // The view goes first: it must never show a page that is already gone.
    delete FChromium;
    delete FPage;
}

void TfrWeb::Prepare()
{
    do_CreateBrowser();
    // Set before the load so that on_Chromium_LoadEnd recognises the blank page and turns it into
    // GoHome once.
    FIsFirstLoading = true;
    FPage->load(QUrl("about:blank"));
}

void TfrWeb::StartAtHome()
{
    do_CreateBrowser();
    // Cleared so that a blank page shown later does not redirect home.
    FIsFirstLoading = false;
    GoHome();
}

void TfrWeb::do_CreateBrowser()
{
    // FChromium guards both objects, so a second call reuses the page and view; scroll bars follow
    // FHideScrollBar as it is now, and later changes go through SetHideScrollBar.
    if (!FChromium) {
        FPage = new TWebPage(TWebRuntime::Profile(), this);
        QWebEngineSettings *Settings = FPage->settings();
        Settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
        Settings->setAttribute(QWebEngineSettings::AllowRunningInsecureContent, true);
        Settings->setAttribute(QWebEngineSettings::ShowScrollBars, !FHideScrollBar);
        connect(FPage, &QWebEnginePage::loadFinished, this, [this](bool) { on_Chromium_LoadEnd(); });
        connect(FPage, &QWebEnginePage::loadingChanged, this, &TfrWeb::on_Chromium_LoadingChanged);

        FChromium = new QWebEngineView(FCEFWindowParent);
        FChromium->setObjectName("Chromium");
        FChromium->setPage(FPage);
        FChromium->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(FChromium, &QWidget::customContextMenuRequested, this, &TfrWeb::on_Chromium_ContextMenu);
        FillParent(*FCEFWindowParent, *FChromium);
    }
}

void TfrWeb::GoHome()
{
    // The free version passes an empty prefix, so its home and login loads write no debug line.
    do_Go(&HomeAddress, IsFreeVersion() ? "" : "GoHome - ");
}

void TfrWeb::GoLevel(const std::string &ALevel)
{
    do_Go([&] { return LevelAddress(ALevel); }, "GoLevel - ");
}

void TfrWeb::GoLogin()
{
    do_Go(&LoginAddress, IsFreeVersion() ? "" : "GoLogin - ");
}

void TfrWeb::GoURL(const std::string &AURL)
{
    do_Go([&] { return PageAddress(AURL); }, "GoURL - ");
}

void TfrWeb::do_Go(const std::function<std::string()> &AAddress, const std::string &ALogPrefix)
{
    // The address function runs only here, so a disabled frame never builds one; the reference
    // captures in GoLevel and GoURL hold because the call is synchronous.
    if (!FDisableBrowsing)
        do_Load(AAddress(), ALogPrefix);
}

// Both reloads bypass FDisableBrowsing and reuse the last recorded address, even one never loaded
// because no page existed yet.
void TfrWeb::Refresh()
{
    do_Load(FCurrentURL, "Refresh - ");
}

void TfrWeb::RefreshContent()
{
    do_Load(FCurrentURL, "RefreshContent - ");
}

void TfrWeb::ShowInContent(const std::string &AFolder)
{
    const QUrl Shown = FPage ? FPage->url() : QUrl();
    // Only a local file can move between content folders; other pages keep showing.
    if (!Shown.isLocalFile())
        return;
    const std::string Moved = SamePageInFolder(Shown.toLocalFile().toStdString(), AFolder);
    if (Moved.empty())
        return;
    if (!QFileInfo::exists(QString::fromStdString(Moved))) {
        RefreshContent();
        return;
    }
    QUrl Address = QUrl::fromLocalFile(QString::fromStdString(Moved));
    // Query and fragment carry over, so b.html?x=1#top reopens in AFolder as b.html?x=1#top.
    Address.setQuery(Shown.query());
    Address.setFragment(Shown.fragment());
    do_Load(Address.toString().toStdString(), "ShowInContent - ");
}

void TfrWeb::do_Load(const std::string &AAddress, const std::string &ALogPrefix)
{
    // Recorded before the checks, so an address asked for before the browser exists is what a
    // later Refresh loads; an empty address is recorded but never loaded.
    FCurrentURL = AAddress;
    if (FPage && !AAddress.empty())
        FPage->load(AddressToUrl(AAddress));
    if (!ALogPrefix.empty())
        DebugOutput(ALogPrefix + AAddress);
}

bool TfrWeb::DisableBrowsing() const
{
    return FDisableBrowsing;
}

void TfrWeb::SetDisableBrowsing(bool AValue)
{
    FDisableBrowsing = AValue;
}

bool TfrWeb::HideScrollBar() const
{
    return FHideScrollBar;
}

void TfrWeb::SetHideScrollBar(bool AValue)
{
    FHideScrollBar = AValue;
    if (FPage)
        FPage->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, !AValue);
}

std::string TfrWeb::CurrentURL() const
{
    return FCurrentURL;
}

QWidget *TfrWeb::CEFWindowParent() const
{
    return FCEFWindowParent;
}

QWebEngineView *TfrWeb::Chromium() const
{
    return FChromium;
}

TWebPage *TfrWeb::Page() const
{
    return FPage;
}

std::unique_ptr<QMenu> TfrWeb::CreateContextMenu()
{
    auto Menu = std::make_unique<QMenu>(this);
    const std::pair<int, const char *> Items[] = {{ReloadCommand, "Refresh"}, {BackCommand, "backward"}};
    for (const auto &[Command, Key] : Items) {
        QAction *Action = Menu->addAction(QString::fromStdString(GetLanguageString(Key)));
        Action->setData(Command);
        // The init-capture copies the command, so each action keeps its own value after the loop
        // ends.
        connect(Action, &QAction::triggered, this, [this, Command = Command] { ContextMenuCommand(Command); });
    }
    return Menu;
}

void TfrWeb::ContextMenuCommand(int ACommand)
{
    if (!FPage)
        return;
    // Any other command number is ignored.
    if (ACommand == ReloadCommand)
        FPage->triggerAction(QWebEnginePage::Reload);
    else if (ACommand == BackCommand)
        FPage->triggerAction(QWebEnginePage::Back);
}

void TfrWeb::RunJS(const std::string &AScript)
{
    if (!FPage)
        return;
    if (IsTrustedPage(FPage->url()))
        FPage->runJavaScript(QString::fromStdString(AScript));
    else
        DebugOutput("RunJS - not run in " + FPage->url().toString().toStdString());
}

void TfrWeb::rp_LoadURL(TJsonData &AJsonData)
{
    GoURL(AJsonData.Values("URL"));
}

void TfrWeb::rp_SystemRunJS(TJsonData &AJsonData)
{
    RunJS(AJsonData.Values("Value"));
}

void TfrWeb::rp_BoardCall(TJsonData &AJsonData)
{
    // Calls aimed at any other set of pages are ignored.
    if (AJsonData.Values("Pages") == "All")
        RunBoardCall(AJsonData);
}

void TfrWeb::RunBoardCall(const TJsonData &AJsonData)
{
    if (const std::optional<std::string> Script = BoardCallScript(AJsonData))
        RunJS(*Script);
}

void TfrWeb::on_Chromium_LoadEnd()
{
    const std::string Address = FPage->url().toString().toStdString();
    DebugOutput("LoadEnd (" + window()->objectName().toStdString() + ") - " + Address);
    // Cleared before GoHome so the blank page redirects only once; it is cleared even when
    // browsing is disabled and GoHome loads nothing.
    if (FIsFirstLoading && Address.find("about:blank") != std::string::npos) {
        FIsFirstLoading = false;
        GoHome();
        return;
    }
    if (FHideScrollBar)
        FPage->runJavaScript(HideOverflowScript);
    // Substring match: any address containing the login result page name, query included, is read
    // back.
    if (Address.find("ex_login_result.asp") == std::string::npos)
        return;
    // toHtml answers later; the callback holds its own copy of FAlive, so the flag stays readable
    // after the frame is destroyed and the result is then dropped.
    FPage->toHtml([this, Alive = FAlive](const QString &ASource) {
        if (*Alive)
            do_LoginResult(ASource.toStdString());
    });
}

void TfrWeb::do_LoginResult(const std::string &ASource)
{
    TClassova &Session = TClassova::Obj();
    Session.SetLoginResult(ASource);
    // Every outcome ends in a navigation; a level mismatch also shows a system message before
    // returning to login.
    switch (LoginAction(Session.IsLogined(), GetProductName(), Session.UserLevel())) {
    case TLoginAction::GoLogin:
        GoLogin();
        break;
    case TLoginAction::MismatchLevel:
        TCore::Obj().View().sp_SystemMessage(GetLanguageString("MismatchUserLevel"), 255);
        GoLogin();
        break;
    case TLoginAction::GoHome:
        GoHome();
        break;
    }
}

void TfrWeb::on_Chromium_LoadingChanged(const QWebEngineLoadingInfo &AInfo)
{
    // Only failed loads matter here.
    if (AInfo.status() != QWebEngineLoadingInfo::LoadFailedStatus)
        return;
    const std::string Address = AInfo.url().toString().toStdString();
    DebugOutput("ChromiumLoadError - " + Address);
    // Only failures IsContentLoadError reports for the content root open the 404 page through the
    // core view; the rest are only logged.
    if (IsContentLoadError(Address, GetContentRoot()))
        TCore::Obj().View().sp_LoadURL("404.html");
}

void TfrWeb::on_Chromium_ContextMenu(const QPoint &APos)
{
    // popup does not block, so ownership passes from the unique_ptr to Qt: the menu deletes itself
    // when closed, or with the frame as its parent.
    QMenu *Menu = CreateContextMenu().release();
    Menu->setAttribute(Qt::WA_DeleteOnClose);
    Menu->popup(FChromium->mapToGlobal(APos));
}
