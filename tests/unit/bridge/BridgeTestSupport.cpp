/*
 * Scaffolding for the bridge tests. TBridgeProgram writes files into a temporary folder and points
 * the program-folder environment variable at it while it lives, then restores the earlier value or
 * its absence. TPageHost owns a web engine profile, with the App bridge installed if asked, and a
 * TBridgePage that passes each prompt to HandleAppPrompt before the default handling. Load and
 * Eval wait on the page's asynchronous results with WaitUntil. JsString turns any text into a
 * JavaScript string literal for building expressions.
 */
#include "BridgeTestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>
#include <QWebEngineProfile>

#include "common/Wait.h"
#include "web/AppBridge.h"

TBridgeProgram::TBridgeProgram(const std::map<std::string, std::string> &AFiles)
    : FOldProgramDir(qgetenv("VEMTO_PROGRAM_DIR")), FHadProgramDir(qEnvironmentVariableIsSet("VEMTO_PROGRAM_DIR"))
{
    qputenv("VEMTO_PROGRAM_DIR", FDir.path().toUtf8());
    for (const auto &[Name, Text] : AFiles)
        Write(Name, Text);
}

TBridgeProgram::~TBridgeProgram()
{
    if (FHadProgramDir)
        qputenv("VEMTO_PROGRAM_DIR", FOldProgramDir);
    else
        qunsetenv("VEMTO_PROGRAM_DIR");
}

std::string TBridgeProgram::Folder() const
{
    return FDir.path().toStdString() + "/";
}

void TBridgeProgram::Write(const std::string &AName, const std::string &AText)
{
    const QString Path = FDir.filePath(QString::fromStdString(AName));
    // Creates any nested folders in the name, such as those holding the lesson file.
    QDir().mkpath(QFileInfo(Path).path());
    QFile File(Path);
    if (File.open(QIODevice::WriteOnly))
        File.write(AText.data(), static_cast<qint64>(AText.size()));
}

TBridgePage::TBridgePage(QWebEngineProfile *AProfile) : QWebEnginePage(AProfile)
{}

bool TBridgePage::javaScriptPrompt(const QUrl &ASecurityOrigin, const QString &AMessage, const QString &ADefaultValue,
                                   QString *AResult)
{
    // url() is the page's main address; HandleAppPrompt weighs the frame's origin against it.
    if (HandleAppPrompt(url(), ASecurityOrigin, AMessage, AResult))
        return true;
    return QWebEnginePage::javaScriptPrompt(ASecurityOrigin, AMessage, ADefaultValue, AResult);
}

TPageHost::TPageHost(bool AWithApp) : FProfile(std::make_unique<QWebEngineProfile>())
{
    if (AWithApp)
        InstallAppBridge(*FProfile);
    FPage = std::make_unique<TBridgePage>(FProfile.get());
}

TPageHost::~TPageHost()
{
    // The page is released before the profile it was built on.
    FPage.reset();
    FProfile.reset();
}

bool TPageHost::Load(const TBridgeProgram &AProgram, const std::string &AName)
{
    return Load(QUrl::fromLocalFile(QString::fromStdString(AProgram.Folder() + AName)));
}

bool TPageHost::Load(const QUrl &AUrl)
{
    bool Finished = false;
    bool Ok = false;
    // A single-shot connection means each Load sees only the finish of its own load.
    QObject::connect(
        FPage.get(), &QWebEnginePage::loadFinished, FPage.get(),
        [&](bool AOk) {
            Finished = true;
            Ok = AOk;
        },
        Qt::SingleShotConnection);
    FPage->load(AUrl);
    return WaitUntil([&] { return Finished; }, 30000) && Ok;
}

TPageAnswer TPageHost::Eval(const QString &AExpression, int ATimeOutMs)
{
    // The callback may come after a time-out, so what it fills outlives this call.
    struct TState {
        bool Done = false;
        TPageAnswer Answer;
    };
    auto State = std::make_shared<TState>();
    // The wrapper always yields a two-element array. For example, App.version() gives [false,
    // "1.9"], and a call returning nothing gives [true, ""]. If the expression throws, no list
    // arrives, and the answer becomes "<no value>" with Undefined false.
    const QString Script =
        "(function () { var r = (" + AExpression + "); return r === undefined ? [true, ''] : [false, String(r)]; })()";
    FPage->runJavaScript(Script, [State](const QVariant &AValue) {
        const QVariantList List = AValue.toList();
        State->Answer.Undefined = List.size() == 2 && List[0].toBool();
        State->Answer.Value = List.size() == 2 ? List[1].toString() : "<no value>";
        State->Done = true;
    });
    if (!WaitUntil([State] { return State->Done; }, ATimeOutMs))
        return {false, "<timed out>"};
    return State->Answer;
}

QString JsString(const std::string &AText)
{
    // Encodes the text as a one-element JSON array, then strips the brackets, leaving a quoted and
    // escaped literal. For example, a"b becomes ["a\"b"] and then "a\"b".
    const QByteArray Array = QJsonDocument(QJsonArray{QString::fromStdString(AText)}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(Array.mid(1).chopped(1));
}
