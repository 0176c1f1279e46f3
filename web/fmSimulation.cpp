/*
 * Runs the simulation window, whose browser exists only between a show and a close.
 * rp_ShowSimulation shows and raises the window, builds a page on the shared profile and a view
 * inside a fresh panel when there is none, turns the page name into FPageURL and starts a one-shot
 * timer. When the timer fires, tmStartTimer loads that address with the interface language, or a
 * problem page when the name was refused. Scripts and board calls reach the page only while it
 * exists; closing stops the timer and destroys the browser.
 */
#include "web/fmSimulation.h"

#include <QCloseEvent>
#include <QOperatingSystemVersion>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <regex>

#include "core/Globals.h"
#include "core/MultiLanguage.h"
#include "support/DebugTools.h"
#include "web/BoardCallScript.h"
#include "web/CentreOn.h"
#include "web/LoadWatch.h"
#include "web/WebNavigation.h"
#include "web/WebPage.h"
#include "web/WebRuntime.h"

namespace {

constexpr int ClientWidth = 400;
constexpr int ClientHeight = 300;

// Windows before 10 draw fixed dialogs too small for their contents; there the student may
// enlarge the window.
bool SizeableDialogs()
{
    const QOperatingSystemVersion System = QOperatingSystemVersion::current();
    return System.type() == QOperatingSystemVersion::Windows && System.majorVersion() < 10;
}

std::string Caption(const std::string &ALanguage)
{
    return GetLanguageStringOf(ALanguage, "SimulationCaption");
}

} // namespace

TfmSimulation::TfmSimulation(QWidget *ACenter)
    : TMultiLanguageForm(ACenter, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                                      | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint),
      FCenter(ACenter), FtmStart(new QTimer(this)), FLoadWatch(new TLoadWatch(this))
{
    setObjectName("fmSimulation");
    setWindowTitle("Simulation");
    // Only on the older Windows versions can the student resize the window; elsewhere it keeps
    // exactly the client size.
    if (SizeableDialogs())
        resize(ClientWidth, ClientHeight);
    else
        setFixedSize(ClientWidth, ClientHeight);
    auto *Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    FtmStart->setObjectName("tmStart");
    FtmStart->setInterval(StartDelayMs);
    FtmStart->setSingleShot(true);
    connect(FtmStart, &QTimer::timeout, this, &TfmSimulation::tmStartTimer);
}

TfmSimulation::~TfmSimulation()
{
    do_DestroyBrowser();
}

std::string TfmSimulation::PageAddress(const std::string &APage)
{
    // Letters, digits, "_" and "-" only: "lcd_1" gives ".../simulation/lcd_1/index.html", while
    // "../x" or "a/b" fail because "." and "/" are outside the class, so no address leaves the
    // simulation folder.
    static const std::regex FolderName("[A-Za-z0-9_-]+");
    if (!std::regex_match(APage, FolderName))
        return "";
    return GetCommonPath() + "simulation/" + APage + "/index.html";
}

void TfmSimulation::rp_ShowSimulation(TJsonData &AJsonData)
{
    show();
    raise();
    // A second request while the window is open keeps the existing browser and only loads the new
    // page.
    if (!FChromium)
        do_CreateBrowser();
    FPageURL = PageAddress(AJsonData.Values("Page"));
    if (FPageURL.empty())
        DebugOutput("TfmSimulation.rp_ShowSimulation - not a page name: " + AJsonData.Values("Page"));
    // Starting a running QTimer starts its interval again, so several requests in quick succession
    // load only the last address.
    FtmStart->start();
}

void TfmSimulation::do_CreateBrowser()
{
    // Deleting a null pointer does nothing; any leftover panel is removed before a new one is
    // made.
    delete FCEFWindowParent;
    FCEFWindowParent = new QWidget(this);
    FCEFWindowParent->setObjectName("CEFWindowParent");
    layout()->addWidget(FCEFWindowParent);
    auto *PanelLayout = new QVBoxLayout(FCEFWindowParent);
    PanelLayout->setContentsMargins(0, 0, 0, 0);
    // The page is a child of the window, not of the view, so deleting the panel leaves it alive
    // and do_DestroyBrowser deletes it on its own.
    FPage = new TWebPage(TWebRuntime::Profile(), this);
    // The simulation pages are local files and may load further local files of their folder.
    FPage->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    FLoadWatch->Watch(*FPage);
    FChromium = new QWebEngineView(FCEFWindowParent);
    FChromium->setObjectName("Chromium");
    FChromium->setPage(FPage);
    PanelLayout->addWidget(FChromium);
    FCEFWindowParent->show();
}

void TfmSimulation::do_DestroyBrowser()
{
    // The panel takes the view with it; the page goes after the view that shows it.
    delete FCEFWindowParent;
    FCEFWindowParent = nullptr;
    FChromium = nullptr;
    delete FPage;
    FPage = nullptr;
}

void TfmSimulation::tmStartTimer()
{
    FtmStart->stop();
    // The browser may already be gone when the window was closed in the meantime.
    if (!FPage)
        return;
    if (FPageURL.empty()) {
        // A refused page name shows the translated problem text instead of an empty view.
        FPage->setHtml(
            TLoadWatch::ProblemPage(QString::fromStdString(GetLanguageString("SimulationNotFound")), QUrl()));
        return;
    }
    FPage->load(AddressToUrl(FPageURL + "?language=" + GetLanguage("English")));
}

void TfmSimulation::rp_SystemRunJS(TJsonData &AJsonData)
{
    if (FPage)
        FPage->runJavaScript(QString::fromStdString(AJsonData.Values("Value")));
}

void TfmSimulation::rp_BoardCall(TJsonData &AJsonData)
{
    // Only calls meant for all pages are passed on, and nothing runs when BoardCallScript yields
    // no script.
    if (!FPage || AJsonData.Values("Pages") != "All")
        return;
    if (const std::optional<std::string> Script = BoardCallScript(AJsonData))
        FPage->runJavaScript(QString::fromStdString(*Script));
}

void TfmSimulation::rp_Terminate(TJsonData &)
{
    close();
}

void TfmSimulation::rp_SetCountry(TJsonData &AJsonData)
{
    TMultiLanguageForm::rp_SetCountry(AJsonData);
    // The caption uses the language named in the message.
    setWindowTitle(QString::fromStdString(Caption(AJsonData.Values("Language"))));
}

void TfmSimulation::rp_ViewIsReady(TJsonData &AJsonData)
{
    TMultiLanguageForm::rp_ViewIsReady(AJsonData);
    setWindowTitle(QString::fromStdString(Caption(GetLanguage())));
}

void TfmSimulation::showEvent(QShowEvent *AEvent)
{
    TMultiLanguageForm::showEvent(AEvent);
    if (AEvent->spontaneous())
        return;
    CentreOn(*this, FCenter);
}

void TfmSimulation::closeEvent(QCloseEvent *AEvent)
{
    TMultiLanguageForm::closeEvent(AEvent);
    // A pending start must not load into a browser that is about to go. do_DestroyBrowser clears
    // its pointers, so the destructor's second call deletes nothing.
    FtmStart->stop();
    do_DestroyBrowser();
}
