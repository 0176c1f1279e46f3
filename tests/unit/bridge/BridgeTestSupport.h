#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QWebEnginePage>

#include "common/MessageRecorder.h"
#include <map>
#include <memory>
#include <string>
#include <vector>

class QWebEngineProfile;

// A throw-away program folder put in force as the program folder; relative file names map to
// their text. The former program folder comes back when it goes.
class TBridgeProgram
{
public:
    explicit TBridgeProgram(const std::map<std::string, std::string> &AFiles);
    ~TBridgeProgram();
    TBridgeProgram(const TBridgeProgram &) = delete;
    TBridgeProgram &operator=(const TBridgeProgram &) = delete;

    // The folder with a trailing "/".
    std::string Folder() const;
    void Write(const std::string &AName, const std::string &AText);

private:
    QTemporaryDir FDir;
    QByteArray FOldProgramDir;
    bool FHadProgramDir;
};

// What a page expression gave: undefined, or a value shown as text.
struct TPageAnswer {
    bool Undefined = true;
    QString Value;
};

// A page answering App calls the way the browser frame's page does.
class TBridgePage : public QWebEnginePage
{
    Q_OBJECT

public:
    explicit TBridgePage(QWebEngineProfile *AProfile);

protected:
    bool javaScriptPrompt(const QUrl &ASecurityOrigin, const QString &AMessage, const QString &ADefaultValue,
                          QString *AResult) override;
};

// A real page on a profile of its own, with the App script installed unless AWithApp is false
// (a page as an ordinary browser shows it).
class TPageHost
{
public:
    explicit TPageHost(bool AWithApp = true);
    ~TPageHost();

    // Loads the file (relative to AProgram's folder) and waits until it has finished.
    bool Load(const TBridgeProgram &AProgram, const std::string &AName);
    // Loads the address and waits until it has finished.
    bool Load(const QUrl &AUrl);
    // Evaluates AExpression in the page's main frame and waits for its value.
    TPageAnswer Eval(const QString &AExpression, int ATimeOutMs = 20000);

private:
    std::unique_ptr<QWebEngineProfile> FProfile;
    std::unique_ptr<TBridgePage> FPage;
};

// AText as a script string literal.
QString JsString(const std::string &AText);
