#include "web/AppBridge.h"

#include <QHash>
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
#include "web/WebNavigation.h"

namespace {

const QString ScriptName = QStringLiteral("VemtoCODE-App");

// Starts every prompt that is an App call; as an answer it stands for undefined.
const QString Marker = QStringLiteral("\u0001VemtoCODE-App\u0001");
// The script's first question, whether its page may have App, and the answer that allows it.
const QString TrustQuestion = QStringLiteral("?");
const QString TrustAnswer = QStringLiteral("1");

// The browser cuts prompt messages after 10240 characters; a part stays well below that.
constexpr int PartLength = 8192;
// Parts of unfinished calls kept at most, in characters; beyond that they are dropped.
constexpr qsizetype MaxPending = 32 * 1024 * 1024;

// Calls that arrive in parts, gathered by call id until their last part comes.
class TPendingCalls
{
public:
    // Adds APart (the text after the marker and its "+" or "="); answers the whole call once
    // its last part has come.
    std::optional<QString> Add(const QString &APart)
    {
        const qsizetype IdEnd = APart.indexOf(':');
        if (IdEnd < 0)
            return QString();
        const QString Id = APart.mid(1, IdEnd - 1);
        QString &Text = FCalls[Id];
        Text += QStringView(APart).mid(IdEnd + 1);
        FSize += APart.size() - IdEnd - 1;
        if (APart.startsWith('=')) {
            QString Whole = std::move(Text);
            FSize -= Whole.size();
            FCalls.remove(Id);
            return Whole;
        }
        if (FSize > MaxPending) {
            DebugOutput("HandleAppPrompt - unfinished calls dropped");
            FCalls.clear();
            FSize = 0;
        }
        return std::nullopt;
    }

private:
    QHash<QString, QString> FCalls;
    qsizetype FSize = 0;
};

// The page's own functions may be replaced by its scripts, so the script keeps the originals
// it needs from the moment the document is created. The argument rule is checked here to
// spare the crossing and checked again by HandleAppPrompt, which trusts no page.
const char *const ScriptTemplate = R"JS((function () {
'use strict';
if (Object.getOwnPropertyDescriptor(window, 'App'))
    return;
var marker = %1;
var functions = %2;
var partLength = %3;
var originalPrompt = window.prompt;
var apply = Reflect.apply;
var stringify = JSON.stringify;
var defineProperty = Object.defineProperty;
var slice = String.prototype.slice;
var charCodeAt = String.prototype.charCodeAt;
var frameId = apply(slice, String(Math.random()), [2]);
var callCount = 0;

function ask(text) {
    return apply(originalPrompt, window, [marker + text]);
}

if (ask(%4) !== %5)
    return;

// The browser cuts long prompt messages, so a long call crosses in parts that carry one id;
// the last part makes the main process run the whole call.
function send(text) {
    if (text.length <= partLength)
        return ask(text);
    var id = frameId + '.' + (++callCount) + ':';
    for (var at = 0; ; ) {
        var end = at + partLength;
        if (end >= text.length)
            return ask('=' + id + apply(slice, text, [at]));
        var code = apply(charCodeAt, text, [end - 1]);
        if (code >= 0xD800 && code <= 0xDBFF)
            end--;
        if (ask('+' + id + apply(slice, text, [at, end])) !== marker)
            return undefined;
        at = end;
    }
}

function call(name, count, args) {
    if (args.length !== count)
        return undefined;
    var text = '{"f":' + stringify(name) + ',"a":[';
    for (var i = 0; i < count; i++) {
        if (typeof args[i] !== 'string')
            return undefined;
        text += (i ? ',' : '') + stringify(args[i]);
    }
    var answer = send(text + ']}');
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

// AText as a script string literal.
QString ScriptLiteral(const QString &AText)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray{AText}).toJson(QJsonDocument::Compact).mid(1).chopped(1));
}

QString AppScriptText()
{
    QJsonArray Functions;
    for (const TJSExtension::TFunction &Function : TJSExtension::Functions())
        Functions.append(QJsonArray{QString::fromStdString(Function.Name), Function.ParamCount});
    const QString MarkerLiteral = ScriptLiteral(Marker);
    return QString::fromUtf8(ScriptTemplate)
        .arg(MarkerLiteral, QString::fromUtf8(QJsonDocument(Functions).toJson(QJsonDocument::Compact)),
             QString::number(PartLength), ScriptLiteral(TrustQuestion), ScriptLiteral(TrustAnswer));
}

// The function name and its arguments when the call text is well formed and every
// argument is text.
bool ParseCall(const QString &ACall, std::string &AName, std::vector<std::string> &AArgs)
{
    QJsonParseError Error;
    const QJsonDocument Document = QJsonDocument::fromJson(ACall.toUtf8(), &Error);
    const QJsonObject Call = Document.object();
    if (Error.error != QJsonParseError::NoError || !Call.value("f").isString() || !Call.value("a").isArray())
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

QString AppPromptMarker()
{
    return Marker;
}

void InstallAppBridge(QWebEngineProfile &AProfile)
{
    QWebEngineScriptCollection *Scripts = AProfile.scripts();
    if (!Scripts->find(ScriptName).isEmpty())
        return;
    QWebEngineScript Script;
    Script.setName(ScriptName);
    Script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    Script.setWorldId(QWebEngineScript::MainWorld);
    Script.setRunsOnSubFrames(false);
    Script.setSourceCode(AppScriptText());
    Scripts->insert(Script);
}

bool HandleAppPrompt(const QUrl &APageUrl, const QUrl &ACallerOrigin, const QString &AMessage, QString *AResult)
{
    if (!AMessage.startsWith(Marker))
        return false;
    if (AResult)
        *AResult = Marker;
    if (!IsTrustedCaller(APageUrl, ACallerOrigin)) {
        DebugOutput("HandleAppPrompt - no App for " + ACallerOrigin.toString().toStdString() + " in "
                    + APageUrl.toString().toStdString());
        return true;
    }
    static TPendingCalls Pending;
    std::optional<QString> Call = AMessage.mid(Marker.size());
    if (*Call == TrustQuestion) {
        if (AResult)
            *AResult = TrustAnswer;
        return true;
    }
    if (Call->startsWith('+') || Call->startsWith('='))
        Call = Pending.Add(*Call);
    std::string Name;
    std::vector<std::string> Args;
    std::optional<std::string> Answer;
    if (Call && ParseCall(*Call, Name, Args))
        TJSExtension::Call(Name, Args, Answer);
    else if (Call)
        DebugOutput("HandleAppPrompt - malformed call refused");
    if (AResult)
        *AResult = Answer ? QString::fromStdString(*Answer) : Marker;
    return true;
}
