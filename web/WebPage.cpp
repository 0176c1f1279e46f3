#include "web/WebPage.h"

#include <optional>

#include <QApplication>
#include <QMessageBox>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "core/Core.h"
#include "core/MultiLanguage.h"
#include "skin/FileChooser.h"
#include "support/DebugTools.h"
#include "web/AppBridge.h"
#include "web/HelperPrograms.h"
#include "web/LoadWatch.h"
#include "web/PageWatchdog.h"
#include "web/WebNavigation.h"

namespace {

// Where the injected script keeps the last target name, on the page's window and its top.
const char *const PopupNameProperty = "__vemtoPopupTargetName";

// A trusted page reaches beyond the content in force only when the student follows a link or
// the page asks for another address with go_url (or goes back, forward or reloads); the new page
// has no App. Frames and pages that move by themselves stay in the content.
bool LeavesOnPurpose(const QUrl &APage, const QUrl &ATarget, QWebEnginePage::NavigationType AType, bool AIsMainFrame)
{
    if (!IsTrustedPage(APage) || IsContentAddress(ATarget))
        return true;
    if (!AIsMainFrame)
        return false;
    switch (AType) {
    case QWebEnginePage::NavigationTypeLinkClicked:
    case QWebEnginePage::NavigationTypeTyped:
    case QWebEnginePage::NavigationTypeBackForward:
    case QWebEnginePage::NavigationTypeReload:
    case QWebEnginePage::NavigationTypeRedirect:
        return true;
    default:
        return false;
    }
}

std::string AddressText(const QUrl &AUrl)
{
    return AUrl.toString().toStdString();
}

} // namespace

TWebPage::TWebPage(QWebEngineProfile &AProfile, QObject *AOwner)
    : QWebEnginePage(&AProfile, AOwner), FWatchdog(new TPageWatchdog(*this))
{
    do_ApplyContentAccess();
    connect(this, &QWebEnginePage::newWindowRequested, this, &TWebPage::do_NewWindow);
    // The page of a script that stopped answering is replaced by the reason, in every window.
    connect(FWatchdog, &TPageWatchdog::Hung, this, [this](const QUrl &AUrl) {
        setHtml(TLoadWatch::ProblemPage(QString::fromStdString(GetLanguageString("PageHung")), AUrl));
    });
}

void TWebPage::do_ApplyContentAccess()
{
    settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, IsRemoteContent());
}

QWebEngineScript TWebPage::PopupNameScript()
{
    QWebEngineScript Script;
    Script.setName("VemtoPopupName");
    Script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    Script.setWorldId(QWebEngineScript::MainWorld);
    Script.setRunsOnSubFrames(true);
    Script.setSourceCode(QString(R"JS(
(function () {
  var key = '%1';
  function remember(name) {
    var text = name === undefined || name === null ? '' : String(name);
    window[key] = text;
    try { window.top[key] = text; } catch (e) {}
  }
  var open = window.open;
  window.open = function (url, name) {
    remember(name);
    return open.apply(this, arguments);
  };
  function clicked(event) {
    var node = event.target;
    var link = node && node.closest ? node.closest('a[href], area[href]') : null;
    if (link) remember(link.target);
  }
  document.addEventListener('click', clicked, true);
  document.addEventListener('auxclick', clicked, true);
  document.addEventListener('submit', function (event) {
    if (event.target && event.target.target) remember(event.target.target);
  }, true);
})();
)JS")
                             .arg(PopupNameProperty));
    return Script;
}

bool TWebPage::acceptNavigationRequest(const QUrl &AUrl, NavigationType AType, bool AIsMainFrame)
{
    const std::string Address = AddressText(AUrl);
    DebugOutput("BeforeBrowse (" + OwnerName() + ") - " + Address);
    if (!LeavesOnPurpose(url(), AUrl, AType, AIsMainFrame)) {
        DebugOutput("BeforeBrowse - refused, a trusted page leaves its content only by a link or go_url: " + Address);
        return false;
    }
    // The content in force changes when a country is chosen, which always leads to a new page.
    if (AIsMainFrame)
        do_ApplyContentAccess();
    switch (BrowseAction(Address)) {
    case TBrowseAction::Load:
        return true;
    case TBrowseAction::OpenExternal:
        triggerAction(Stop);
        OpenInDesktopBrowser(Address);
        return false;
    case TBrowseAction::Download:
        triggerAction(Stop);
        StartDownloader(Address);
        return false;
    }
    return false;
}

// No browser of the page's own making ever shows: the request is never taken up, and the
// address goes where do_Popup sends it, only when the student's click asked for the window.
void TWebPage::do_NewWindow(QWebEngineNewWindowRequest &ARequest)
{
    const QUrl Address = ARequest.requestedUrl();
    if (!ARequest.isUserInitiated()) {
        DebugOutput("ChromiumBeforePopup - refused, no click asked for it: " + AddressText(Address));
        return;
    }
    // A window with no address of its own (window.open() to be written into by the page, which
    // the browser names about:blank or about:blank#blocked) has nothing to show.
    if (Address.isEmpty() || Address.scheme() == "about") {
        DebugOutput("ChromiumBeforePopup - refused, no address to show");
        return;
    }
    do_Popup(Address);
}

void TWebPage::do_Popup(const QUrl &AUrl)
{
    const std::string Address = AddressText(AUrl);
    DebugOutput("ChromiumBeforePopup - " + Address);
    triggerAction(Stop);
    if (!IsTrustedPage(url())) {
        DebugOutput("ChromiumBeforePopup - refused in " + AddressText(url()));
        return;
    }
    // Only the main frame, and frames of its origin, can leave the target name on the top
    // window; a pop-up that left none comes from a frame of another origin. The script always
    // answers; nothing comes only when the page is going away.
    runJavaScript(QString("(function (key) { if (!(key in window)) return [false, ''];"
                          " var name = window[key]; delete window[key]; return [true, String(name)]; })('%1')")
                      .arg(PopupNameProperty),
                  [Address](const QVariant &AAnswer) {
                      const QVariantList Answer = AAnswer.toList();
                      if (Answer.size() != 2)
                          return;
                      if (!Answer[0].toBool())
                          DebugOutput("ChromiumBeforePopup - refused, not from the main frame: " + Address);
                      else if (IsExternalAddress(Address))
                          OpenInDesktopBrowser(Address);
                      else
                          TCore::Obj().View().sp_ShowWeb(Answer[1].toString().toStdString(), Address);
                  });
}

void TWebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &AMessage, int, const QString &)
{
    DebugOutput("Console - " + AMessage.toStdString());
}

QString TWebPage::BoxTitle() const
{
    const QWebEngineView *View = QWebEngineView::forPage(this);
    const QString Title = View ? View->window()->windowTitle() : QString();
    return Title.isEmpty() ? QApplication::applicationName() : Title;
}

// A page's words are shown as the characters they are: no markup, no link to follow.
int TWebPage::do_PageBox(QMessageBox::Icon AIcon, const QString &AMessage, QMessageBox::StandardButtons AButtons)
{
    const TPageWatchdog::THold Waiting(*FWatchdog);
    QMessageBox Box(AIcon, BoxTitle(), AMessage, AButtons, QWebEngineView::forPage(this));
    Box.setObjectName("PageBox");
    Box.setTextFormat(Qt::PlainText);
    return Box.exec();
}

void TWebPage::javaScriptAlert(const QUrl &, const QString &AMessage)
{
    do_PageBox(QMessageBox::Information, AMessage, QMessageBox::Ok);
}

bool TWebPage::javaScriptConfirm(const QUrl &, const QString &AMessage)
{
    return do_PageBox(QMessageBox::Question, AMessage, QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

bool TWebPage::javaScriptPrompt(const QUrl &ASecurityOrigin, const QString &AMessage, const QString &ADefaultValue,
                                QString *AResult)
{
    const TPageWatchdog::THold Waiting(*FWatchdog);
    if (HandleAppPrompt(url(), ASecurityOrigin, AMessage, AResult))
        return true;
    return QWebEnginePage::javaScriptPrompt(ASecurityOrigin, AMessage, ADefaultValue, AResult);
}

std::string TWebPage::OwnerName() const
{
    return parent() ? parent()->objectName().toStdString() : std::string();
}

// The input's accepted endings ("accept=".xml,text/xml"") become the dialog's filter.
QStringList TWebPage::chooseFiles(FileSelectionMode AMode, const QStringList &AOldFiles,
                                  const QStringList &AAcceptedMimeTypes)
{
    if (AMode != FileSelectOpen && AMode != FileSelectOpenMultiple)
        return QWebEnginePage::chooseFiles(AMode, AOldFiles, AAcceptedMimeTypes);
    std::string Filter;
    for (const QString &Type : AAcceptedMimeTypes)
        if (Type.startsWith('.'))
            Filter += Type.mid(1).toStdString() + "|*" + Type.toStdString() + "|";
    Filter += "All|*.*";
    const std::optional<std::string> Name = TFileChooser::OpenFileName(QWebEngineView::forPage(this), Filter, "");
    return Name ? QStringList{QString::fromStdString(*Name)} : QStringList{};
}
