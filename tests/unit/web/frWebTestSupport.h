#pragma once

#include "common/HubRecorder.h"

#include <QObject>
#include <QTemporaryDir>
#include <QVariant>
#include <map>
#include <string>
#include <vector>

#include "core/JsonData.h"
#include "core/Sys.h"
#include "skin/ShellOpen.h"

class QWebEnginePage;
class QWebEngineView;

// A throw-away program folder with lesson pages and the shipped language files, put in force as
// the program folder with the given command line; records what ShellOpen is asked to open.
// Everything is restored when it goes.
class TWebTestProgram
{
public:
    struct TShellCall {
        std::string FileName;
        std::vector<std::string> Arguments;
    };

    // AArguments follow the program name; relative file names map to their text.
    TWebTestProgram(const std::vector<std::string> &AArguments, const std::map<std::string, std::string> &AFiles);
    ~TWebTestProgram();
    TWebTestProgram(const TWebTestProgram &) = delete;
    TWebTestProgram &operator=(const TWebTestProgram &) = delete;

    // Takes another command line and reads the settings and the interface texts again.
    void SetArguments(const std::vector<std::string> &AArguments);
    std::string Folder() const;
    std::vector<TShellCall> ShellCalls() const;

    // The command line every browser test uses; its first word names the browser's cache folder.
    static std::vector<std::string> DefaultArguments();
    // The pages every browser test can load: home and login pages of a student's and a teacher's
    // product, the free version's page, a second lesson page, a common page and the error page.
    static std::map<std::string, std::string> DefaultFiles();

private:
    QTemporaryDir FDir;
    QByteArray FOldProgramDir;
    bool FHadProgramDir;
    std::vector<std::string> FOldArguments;
    TShellOpenHandler FOldShellOpen;
    std::vector<TShellCall> FShellCalls;
};

// Runs the script in the page's main frame and waits for its result (invalid when none came).
QVariant RunScript(QWebEnginePage &APage, const QString &AScript);
// Waits until the page has finished loading a document with that title.
bool WaitForTitle(QWebEnginePage &APage, const QString &ATitle);
// Clicks the middle of the first element the selector finds, with the mouse, as a student
// does (the view must be shown); false when the page has no such element.
bool ClickElement(QWebEngineView &AView, const QString &ASelector);
// Gives the page a button that runs the script when clicked, and clicks it with the mouse: what
// the script does is asked by the student's click.
bool ClickToRun(QWebEngineView &AView, const QString &AScript);
