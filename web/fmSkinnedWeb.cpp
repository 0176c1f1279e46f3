/*
 * Forms the base of the borderless one-page windows: a skin frame around a TfrWeb browser panel.
 * ShowPage prepares the browser on first use and, after its first blank load, do_Load connects the
 * load watch, title and load-finished handlers and loads the address. OpenSharedFile and
 * SaveSharedFile move file text between the disk and the named shared texts under tag-prefixed
 * keys, then tell the pages through a broadcast script or TellPage. The placement is loaded on
 * each program show and saved on close when the window is at least the design size, after which
 * FormClose runs.
 */
#include "web/fmSkinnedWeb.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <algorithm>
#include <regex>

#include "core/Core.h"
#include "core/Disk.h"
#include "core/MultiLanguage.h"
#include "skin/FileChooser.h"
#include "skin/FormUtils.h"
#include "support/DebugTools.h"
#include "support/NamedShareMemory.h"
#include "web/EditorFile.h"
#include "web/LoadWatch.h"
#include "web/WebNavigation.h"
#include "web/WebPage.h"
#include "web/frWeb.h"

namespace {

// A page function named by a page: a plain or dotted script name, so that the name cannot carry
// script of its own into every page that runs the call.
bool IsFunctionName(const std::string &AName)
{
    // "editor.loaded" matches, while "a(1)" or "a;b" fail on the brackets and semicolon, so only a
    // name ever reaches the script text.
    static const std::regex Name("[A-Za-z_$][A-Za-z0-9_$]*(\\.[A-Za-z_$][A-Za-z0-9_$]*)*");
    return std::regex_match(AName, Name);
}

std::string BareName(const std::string &AFileName)
{
    // The part after the last separator: "C:/work/a.py" gives "a.py".
    return QFileInfo(QString::fromStdString(AFileName)).fileName().toStdString();
}

// The name a page offers for saving is only a name: any folder it names is dropped, so the
// dialog starts in the student's own folder.
std::string OfferedName(const std::string &AName)
{
    // "../work/a.py" offers "a.py", while "work/.." offers nothing at all.
    const std::size_t Separator = AName.find_last_of("/\\");
    const std::string Name = Separator == std::string::npos ? AName : AName.substr(Separator + 1);
    return Name == "." || Name == ".." ? std::string() : Name;
}

void TellProblem(TEditorFile::TProblem AProblem, const std::string &AName)
{
    switch (AProblem) {
    case TEditorFile::TProblem::Missing:
        TfmSkinnedWeb::TellUser("FileNotOpened", AName);
        break;
    case TEditorFile::TProblem::TooLarge:
        TfmSkinnedWeb::TellUser("EditorFileTooLarge", AName);
        break;
    case TEditorFile::TProblem::NotText:
        TfmSkinnedWeb::TellUser("FileNotText", AName);
        break;
    case TEditorFile::TProblem::None:
        break;
    }
}

} // namespace

TfmSkinnedWeb::TfmSkinnedWeb(const char *AName, const std::string &ATitle, QSize AClientSize)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), FSkin(*this, QPoint(12, 9))
{
    setObjectName(AName);
    resize(AClientSize);

    SetTitle(ATitle);

    auto *ClientLayout = new QVBoxLayout(&FSkin.plClient());
    ClientLayout->setContentsMargins(0, 0, 0, 0);
    FfrWeb = new TfrWeb(&FSkin.plClient());
    FfrWeb->SetDisableBrowsing(true);
    ClientLayout->addWidget(FfrWeb);
    FLoadWatch = new TLoadWatch(this);

    TCore::Obj().View().Add(this);
}

TfmSkinnedWeb::~TfmSkinnedWeb()
{
    TCore::Obj().View().Remove(this);
}

void TfmSkinnedWeb::SetTitle(const std::string &ATitle)
{
    FSkin.lbTitle().setText(QString::fromStdString(ATitle));
    FSkin.lbTitle().adjustSize();
    setWindowTitle(QString::fromStdString(ATitle));
}

void TfmSkinnedWeb::on_Page_TitleChanged(const QString &ATitle)
{
    // An empty title is ignored, so the window keeps its caption while a page is still loading.
    if (FFollowsPageTitle && !ATitle.isEmpty())
        SetTitle(ATitle.toStdString());
}

void TfmSkinnedWeb::on_Page_LoadFinished(bool AOk)
{
    if (AOk)
        PageReady();
}

void TfmSkinnedWeb::ShowPage(const std::string &AAddress)
{
    const QUrl Address = AddressToUrl(AAddress);
    // Page() stays null until Prepare has made the browser.
    if (FfrWeb->Page()) {
        do_Load(Address);
    } else {
        // A browser starts on "about:blank"; the page follows once that has loaded, so that its
        // scripts run with its own address in force.
        FfrWeb->Prepare();
        // The connection is dropped after its first signal; otherwise every later load would start
        // the address again without end.
        connect(
            FfrWeb->Page(), &QWebEnginePage::loadFinished, this, [this, Address] { do_Load(Address); },
            Qt::SingleShotConnection);
    }
    // Clearing both bits brings a minimised or maximised window back to its normal state before it
    // is raised.
    setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
    show();
    raise();
    activateWindow();
}

void TfmSkinnedWeb::do_Load(const QUrl &AAddress)
{
    FLoadWatch->Watch(*FfrWeb->Page());
    // do_Load runs on every ShowPage; without UniqueConnection each call would add one more
    // connection and the handlers would run several times per signal.
    connect(FfrWeb->Page(), &QWebEnginePage::titleChanged, this, &TfmSkinnedWeb::on_Page_TitleChanged,
            Qt::UniqueConnection);
    connect(FfrWeb->Page(), &QWebEnginePage::loadFinished, this, &TfmSkinnedWeb::on_Page_LoadFinished,
            Qt::UniqueConnection);
    FfrWeb->Page()->load(AAddress);
}

void TfmSkinnedWeb::OpenSharedFile(const std::string &ATag, const std::string &AHandler, const char *AFilter,
                                   const char *ADefaultExt)
{
    if (!IsFunctionName(AHandler)) {
        DebugOutput("TfmSkinnedWeb.OpenSharedFile - not a function name: " + AHandler);
        return;
    }
    // The texts are emptied first, so a cancelled or failed open never leaves the previous file's
    // text for the page.
    TNamedShareMemory::Write(ATag + ".fullname", "");
    TNamedShareMemory::Write(ATag + ".filename", "");
    TNamedShareMemory::Write(ATag + ".text", "");
    const auto Chosen = TFileChooser::OpenFileName(this, AFilter, ADefaultExt);
    if (!Chosen)
        return;
    const std::string Name = BareName(*Chosen);
    const TEditorFile::TResult File = TEditorFile::Read(*Chosen);
    if (File.Problem != TEditorFile::TProblem::None) {
        TellProblem(File.Problem, Name);
        return;
    }
    TNamedShareMemory::Write(ATag + ".fullname", *Chosen);
    TNamedShareMemory::Write(ATag + ".filename", Name);
    TNamedShareMemory::Write(ATag + ".text", File.Text);
    // For tag "editor" and handler "editor.loaded" every page runs editor.loaded("editor") and
    // reads the texts itself.
    TCore::Obj().View().sp_SystemRunJS(AHandler + "(\"" + ATag + "\")");
}

void TfmSkinnedWeb::SaveSharedFile(const std::string &ATag, const char *AFilter, const char *ADefaultExt)
{
    const auto Chosen = TFileChooser::SaveFileName(this, AFilter, ADefaultExt,
                                                   OfferedName(TNamedShareMemory::Read(ATag + ".filename")));
    if (!Chosen)
        return;
    // Names that begin with a dot are the hidden settings files of programs and the desktop.
    if (BareName(*Chosen).starts_with('.')
        && !TFileChooser::Confirm(this, GetLanguageString("HiddenFileTitle"),
                                  FillPlaces(GetLanguageString("HiddenFileName"), {BareName(*Chosen)})))
        return;
    const std::string Text = TNamedShareMemory::Read(ATag + ".text");
    SaveTextToUTF8(*Chosen, Text);
    // The writer only logs its failures; the file's size tells whether the text arrived.
    const QFileInfo Written(QString::fromStdString(*Chosen));
    // The size is compared in bytes: a 120-byte text with no file, or a file of another length, is
    // reported as not saved.
    if (!Written.isFile() || Written.size() != static_cast<qint64>(Text.size())) {
        TellUser("FileNotSaved", *Chosen);
        return;
    }
    const std::string Name = BareName(*Chosen);
    TNamedShareMemory::Write(ATag + ".fullname", *Chosen);
    TNamedShareMemory::Write(ATag + ".filename", Name);
    TellPage("file_saved", Name);
}

void TfmSkinnedWeb::TellPage(const std::string &AFunction, const std::string &AArgument)
{
    // Encoding a one-element JSON array escapes quotes and line breaks; the text a"b becomes
    // ["a\"b"], and cutting the first and last characters leaves the argument "a\"b".
    const QByteArray Argument =
        QJsonDocument(QJsonArray{QString::fromStdString(AArgument)}).toJson(QJsonDocument::Compact);
    // The typeof test keeps pages without that function free of script errors.
    FfrWeb->RunJS("typeof " + AFunction + " === \"function\" && " + AFunction + "("
                  + Argument.mid(1, Argument.size() - 2).toStdString() + ")");
}

void TfmSkinnedWeb::TellUser(const std::string &AKey, const std::string &AName)
{
    TCore::Obj().View().sp_SystemMessage(FillPlaces(GetLanguageString(AKey), {AName}), 0);
}

void TfmSkinnedWeb::rp_Finalize(TJsonData &)
{
    // A window the user never opened keeps the placement it saved in an earlier run.
    if (isVisible())
        close();
}

void TfmSkinnedWeb::showEvent(QShowEvent *AEvent)
{
    QWidget::showEvent(AEvent);
    if (AEvent->spontaneous())
        return;
    LoadFormPosition(GetSettingsFolder(), *this, DesignWidth, DesignHeight);
    // The loaded placement is only ever enlarged: a saved 640 by 480 becomes 800 by 600.
    resize(std::max(width(), DesignWidth), std::max(height(), DesignHeight));
}

void TfmSkinnedWeb::closeEvent(QCloseEvent *AEvent)
{
    QWidget::closeEvent(AEvent);
    // A hidden window or one smaller than the design size leaves the saved placement as it was.
    if (isVisible() && width() >= DesignWidth && height() >= DesignHeight)
        SaveFormPosition(GetSettingsFolder(), *this);
    FormClose();
}

void TfmSkinnedWeb::resizeEvent(QResizeEvent *AEvent)
{
    QWidget::resizeEvent(AEvent);
    // The frame's title, buttons and panel are laid out again on every resize.
    FSkin.Arrange();
}
