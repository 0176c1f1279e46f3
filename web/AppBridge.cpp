#include "web/AppBridge.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <optional>
#include <string>
#include <vector>

#include "support/DebugTools.h"
#include "web/JSExtension.h"

namespace {

const QString ScriptName = QStringLiteral("VemtoCODE-App");

// Starts every prompt that is an App call; as an answer it stands for undefined.
const QString Marker = QStringLiteral("\u0001VemtoCODE-App\u0001");

// The page's own functions may be replaced by its scripts, so the script keeps the originals
// it needs from the moment the document is created. The argument rule is checked here to
// spare the crossing and checked again by HandleAppPrompt, which trusts no page.
const char *const ScriptTemplate = R"JS((function () {
'use strict';
if (Object.getOwnPropertyDescriptor(window, 'App'))
    return;
var marker = %1;
var functions = %2;
var originalPrompt = window.prompt;
var apply = Reflect.apply;
var stringify = JSON.stringify;
var defineProperty = Object.defineProperty;

function call(name, count, args) {
    if (args.length !== count)
        return undefined;
    var text = marker + '{"f":' + stringify(name) + ',"a":[';
    for (var i = 0; i < count; i++) {
        if (typeof args[i] !== 'string')
            return undefined;
        text += (i ? ',' : '') + stringify(args[i]);
    }
    var answer = apply(originalPrompt, window, [text + ']}']);
    return typeof answer === 'string' && answer !== marker ? answer : undefined;
}

function bind(app, name, count) {
    app[name] = function () { return call(name, count, arguments); };
}

defineProperty(window, 'App', {
    get: function () {
        var app = {};
        for (var i = 0; i < functions.length; i++)
            bind(app, functions[i][0], functions[i][1]);
        return app;
    },
    set: function () {},
    enumerable: true,
    configurable: false
});
})();
)JS";

QString AppScriptText()
{
    QJsonArray Functions;
    for (const TJSExtension::TFunction &Function : TJSExtension::Functions())
        Functions.append(QJsonArray{QString::fromStdString(Function.Name), Function.ParamCount});
    const QString MarkerLiteral = QString::fromUtf8(
        QJsonDocument(QJsonArray{Marker}).toJson(QJsonDocument::Compact).mid(1).chopped(1));
    return QString::fromUtf8(ScriptTemplate)
        .arg(MarkerLiteral, QString::fromUtf8(QJsonDocument(Functions).toJson(QJsonDocument::Compact)));
}

// The function name and its arguments when AMessage's call is well formed and every
// argument is text.
bool ParseCall(const QString &AMessage, std::string &AName, std::vector<std::string> &AArgs)
{
    QJsonParseError Error;
    const QJsonDocument Document =
        QJsonDocument::fromJson(AMessage.mid(Marker.size()).toUtf8(), &Error);
    const QJsonObject Call = Document.object();
    if (Error.error != QJsonParseError::NoError || !Call.value("f").isString()
        || !Call.value("a").isArray())
        return false;
    AName = Call.value("f").toString().toStdString();
    for (const QJsonValue &Argument : Call.value("a").toArray()) {
        if (!Argument.isString())
            return false;
        AArgs.push_back(Argument.toString().toStdString());
    }
    return true;
}

} // namespace

void InstallAppBridge(QWebEngineProfile &AProfile)
{
    QWebEngineScriptCollection *Scripts = AProfile.scripts();
    if (!Scripts->find(ScriptName).isEmpty())
        return;
    QWebEngineScript Script;
    Script.setName(ScriptName);
    Script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    Script.setWorldId(QWebEngineScript::MainWorld);
    Script.setRunsOnSubFrames(true);
    Script.setSourceCode(AppScriptText());
    Scripts->insert(Script);
}

bool HandleAppPrompt(const QString &AMessage, QString *AResult)
{
    if (!AMessage.startsWith(Marker))
        return false;
    std::string Name;
    std::vector<std::string> Args;
    std::optional<std::string> Answer;
    if (!ParseCall(AMessage, Name, Args))
        DebugOutput("HandleAppPrompt - malformed call refused");
    else
        TJSExtension::Call(Name, Args, Answer);
    if (AResult)
        *AResult = Answer ? QString::fromStdString(*Answer) : Marker;
    return true;
}
