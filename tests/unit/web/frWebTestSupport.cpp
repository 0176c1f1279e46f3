/*
 * Builds a throw-away program folder for web tests and offers helpers that wait on a browser page.
 * The constructor records the program-folder variable and the arguments, fills a temporary folder
 * with the shipped language files and the given pages, points the variable at it, records shell
 * opens instead of running them and logs out; the destructor undoes these steps. Script results
 * arrive by callback, so RunScript spins the event loop until one comes, and the title wait, click
 * and click-to-run helpers build on it.
 */
#include "frWebTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <memory>
#include <optional>

#include "common/Wait.h"
#include "core/Core.h"
#include "core/Globals.h"
#include "core/MultiLanguage.h"
#include "core/Para.h"
#include "web/Classova.h"

namespace {

// Limit for each single script result, title wait or draw wait.
const int LoadTimeOutMs = 30000;

// Minimal page whose title tests wait on; title and body are inserted without escaping.
QString Page(const QString &ATitle, const QString &ABody = "")
{
    return "<!DOCTYPE html><html><head><title>" + ATitle + "</title></head><body>" + ABody + "</body></html>";
}

} // namespace

// The old values are read in the initialiser list, before anything changes, so the destructor can
// restore them, including whether the variable was set at all.
TWebTestProgram::TWebTestProgram(const std::vector<std::string> &AArguments,
                                 const std::map<std::string, std::string> &AFiles)
    : FOldProgramDir(qgetenv("VEMTO_PROGRAM_DIR")), FHadProgramDir(qEnvironmentVariableIsSet("VEMTO_PROGRAM_DIR")),
      FOldArguments(TPara::Obj().Arguments())
{
    // The shipped language files, as every program folder has them; a test may give its own.
    for (const char *Language : {"English.ini", "Korean.ini"})
        QFile::copy(QString(VEMTO_SOURCE_DIR "/content/") + Language, FDir.filePath(Language));
    // Keys may hold subfolders, whose folders are created first; a file that cannot be opened is
    // left out.
    for (const auto &[Name, Text] : AFiles) {
        const QString Path = FDir.filePath(QString::fromStdString(Name));
        QDir().mkpath(QFileInfo(Path).absolutePath());
        QFile File(Path);
        if (File.open(QIODevice::WriteOnly))
            File.write(QByteArray::fromStdString(Text));
    }
    qputenv("VEMTO_PROGRAM_DIR", FDir.path().toUtf8());
    // The handler only records file name and arguments for ShellCalls; the previous handler is
    // kept for the destructor.
    FOldShellOpen = SetShellOpenHandler(
        [this](const std::string &AFileName, const std::vector<std::string> &AArguments, const std::string &) {
            FShellCalls.push_back({AFileName, AArguments});
        });
    SetArguments(AArguments);
    // Every test starts without a session; a test that needs one sets its login result after this
    // constructor.
    TClassova::Obj().Logout();
}

// Logs out, restores the shell handler and variable, then reapplies the old arguments so settings
// and language strings are reloaded last.
TWebTestProgram::~TWebTestProgram()
{
    TClassova::Obj().Logout();
    SetShellOpenHandler(FOldShellOpen);
    if (FHadProgramDir)
        qputenv("VEMTO_PROGRAM_DIR", FOldProgramDir);
    else
        qunsetenv("VEMTO_PROGRAM_DIR");
    SetArguments(FOldArguments);
}

// Reassigns the command line and reloads settings and language strings, so a test can switch
// product mid-test, as the login page tests do before Prepare.
void TWebTestProgram::SetArguments(const std::vector<std::string> &AArguments)
{
    TPara::Obj().Assign(AArguments);
    LoadSettings();
    LoadLanguageStrings();
}

std::string TWebTestProgram::Folder() const
{
    return FDir.path().toStdString() + "/";
}

std::vector<TWebTestProgram::TShellCall> TWebTestProgram::ShellCalls() const
{
    return FShellCalls;
}

// Product folder, then the same name for the login folder and the content folder, matching the
// Select paths in DefaultFiles.
std::vector<std::string> TWebTestProgram::DefaultArguments()
{
    return {"VemtoWebTest", "Select", "Select"};
}

// Keys are paths relative to the program folder; the home page's help link targets a named window.
std::map<std::string, std::string> TWebTestProgram::DefaultFiles()
{
    return {
        {"VemtoWebTest/Select/index.html",
         Page("Home", "<a id='help' target='HelpWindow' href='other.html'>help</a>").toStdString()},
        {"VemtoWebTest/Select/other.html", Page("Other").toStdString()},
        {"VemtoWebTest/Select/free.html", Page("Free").toStdString()},
        {"VemtoWebTest/Select/login-Select.html", Page("Login").toStdString()},
        {"VemtoTeacher/Select/index.html", Page("Teacher home").toStdString()},
        {"VemtoTeacher/Select/login-Select.html", Page("Teacher login").toStdString()},
        {"common/404.html", Page("Not found").toStdString()},
        {"common/page.html", Page("Common page").toStdString()},
    };
}

QVariant RunScript(QWebEnginePage &APage, const QString &AScript)
{
    // Shared with the callback, which may run after a timed-out wait has returned; the optional
    // tells an empty result apart from no answer, and an empty QVariant comes back on timeout.
    auto Result = std::make_shared<std::optional<QVariant>>();
    APage.runJavaScript(AScript, [Result](const QVariant &AValue) { *Result = AValue; });
    WaitUntil([&] { return Result->has_value(); }, LoadTimeOutMs);
    return Result->value_or(QVariant());
}

bool WaitForTitle(QWebEnginePage &APage, const QString &ATitle)
{
    // The title can match before loading ends, so readyState must also be "complete".
    return WaitUntil(
        [&] { return APage.title() == ATitle && RunScript(APage, "document.readyState").toString() == "complete"; },
        LoadTimeOutMs);
}

bool ClickElement(QWebEngineView &AView, const QString &ASelector)
{
    // A page takes input once it has drawn itself; a click before that is lost.
    RunScript(*AView.page(), "window.drawnForClick = false; requestAnimationFrame(function () {"
                             " requestAnimationFrame(function () { window.drawnForClick = true; }); })");
    if (!WaitUntil([&] { return RunScript(*AView.page(), "window.drawnForClick").toBool(); }, LoadTimeOutMs))
        return false;
    // The element's bounding-box centre in view coordinates, or an empty list when the selector
    // matches nothing.
    const QVariantList Middle =
        RunScript(*AView.page(), QString("(function (e) { if (!e) return []; var r = e.getBoundingClientRect();"
                                         " return [r.left + r.width / 2, r.top + r.height / 2]; })"
                                         "(document.querySelector('%1'))")
                                     .arg(ASelector))
            .toList();
    if (Middle.size() != 2)
        return false;
    const QPoint At(Middle[0].toInt(), Middle[1].toInt());
    // Sent to the focus proxy, which takes the view's mouse input; coordinates were truncated to
    // whole pixels.
    QTest::mouseClick(AView.focusProxy(), Qt::LeftButton, Qt::NoModifier, At);
    return true;
}

bool ClickToRun(QWebEngineView &AView, const QString &AScript)
{
    // A fixed button over the top-left corner runs the script inside a real click handler and
    // removes itself first; false comes back when the click cannot be made.
    RunScript(*AView.page(), QString("(function () { var b = document.createElement('button');"
                                     " b.id = 'click-to-run'; b.textContent = 'run';"
                                     " b.style = 'position: fixed; left: 0; top: 0; z-index: 99999';"
                                     " b.onclick = function () { b.remove(); %1 }; document.body.append(b); })()")
                                 .arg(AScript));
    return ClickElement(AView, "#click-to-run");
}
