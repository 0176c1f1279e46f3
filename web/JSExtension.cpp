/*
 * Implements the functions that page scripts call on App, plus a table that dispatches such calls
 * by name with text arguments. Some functions answer text directly, from a file, the serial ports,
 * named shared memory, the question-answering client or a language file. Others return nothing and
 * pass a JSON message to the bridge through TJavaScript::SendString. Entry builds each table row
 * from a function pointer, taking the argument count and whether there is a result from the
 * signature. Call finds the row, checks the count, runs it and turns exceptions into log lines.
 */
#include "web/JSExtension.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <type_traits>
#include <utility>

#include "board/ComPort.h"
#include "core/Disk.h"
#include "core/JavaScript.h"
#include "core/JsonData.h"
#include "core/MultiLanguage.h"
#include "support/DebugTools.h"
#include "support/NamedShareMemory.h"
#include "support/ZunaLibBase.h"
#include "web/QnaMaker.h"

namespace {

// Builds {"Code":ACode, AName:AValue} and hands its text to the bridge.
void SendMessage(const std::string &ACode, const std::string &AName = "", const std::string &AValue = "")
{
    TJsonData Data;
    Data.SetValues("Code", ACode);
    // An empty AName sends the code alone, so logout sends {"Code":"Logout"}.
    if (!AName.empty())
        Data.SetValues(AName, AValue);
    TJavaScript::SendString(Data.Text());
}

// Arguments are taken by position: for a two-argument function, index_sequence<0,1> expands to
// AFunc(AArgs[0], AArgs[1]). Indexing is unchecked, so the caller must already have matched
// AArgs.size() to the count, as Call does.
template <typename... TArgs, std::size_t... I>
std::optional<std::string> Apply(std::string (*AFunc)(const TArgs &...), const std::vector<std::string> &AArgs,
                                 std::index_sequence<I...>)
{
    return AFunc(AArgs[I]...);
}

// The overload for functions without a result runs the body and answers nullopt, which Call passes
// on as an empty AResult.
template <typename... TArgs, std::size_t... I>
std::optional<std::string> Apply(void (*AFunc)(const TArgs &...), const std::vector<std::string> &AArgs,
                                 std::index_sequence<I...>)
{
    AFunc(AArgs[I]...);
    return std::nullopt;
}

// One table entry per function, its argument count taken from its signature.
template <typename TResult, typename... TArgs>
TJSExtension::TFunction Entry(const char *AName, TResult (*AFunc)(const TArgs &...))
{
    // ParamCount comes from sizeof...(TArgs), so go_url gives 1 and version gives 0. HasResult is
    // true only when the function returns std::string.
    return {AName, static_cast<int>(sizeof...(TArgs)), std::is_same_v<TResult, std::string>,
            [AFunc](const std::vector<std::string> &AArgs) {
                return Apply(AFunc, AArgs, std::index_sequence_for<TArgs...>{});
            }};
}

} // namespace

std::string TJSExtension::version()
{
    DebugOutput("TJSExtension.version");
    return "1.9";
}

std::string TJSExtension::load(const std::string &filename)
{
    // Pages are served while the settings may name another content folder; the names they
    // load stay those of the settings before loading: program folder, product, language.
    const std::string Folder = GetExecPath() + "VemtoCode/Select/";
    const std::string Relative = TextAfterFirst(filename, "./");
    DebugOutput("TJSExtension.load - " + Folder + Relative);
    // An empty Name is treated as a refusal: nothing is read and the page gets "".
    const std::string Name = FileInFolder(Folder, Relative);
    if (Name.empty()) {
        DebugOutput("TJSExtension.load - refused, outside the content folder: " + filename);
        return "";
    }
    // Read errors are caught so the page gets "" rather than a failed call.
    try {
        return ReadContent(Name);
    } catch (const std::exception &E) {
        DebugOutput(std::string("TJSExtension.load - ") + E.what());
        return "";
    }
}

// For {"COM1", "COM3 "} this gives {"count": 2, "rows": [{"name": "COM1"}, {"name": "COM3"}]}.
// Each name is trimmed, and count is the number of names given.
std::string TJSExtension::PortListText(const std::vector<std::string> &ANames)
{
    if (ANames.empty())
        return "{\"count\": 0}";
    std::string Rows;
    for (const std::string &Name : ANames) {
        const std::string Row = "{\"name\": \"" + Trim(Name) + "\"}";
        DebugOutput("TJSExtension.port_list - " + Row);
        // The separator goes only before the second and later rows, so there is no leading comma.
        Rows += (Rows.empty() ? "" : ", ") + Row;
    }
    return "{\"count\": " + std::to_string(ANames.size()) + ", \"rows\": [" + Rows + "]}";
}

std::string TJSExtension::port_list()
{
    // A failure while enumerating is reported to the page as zero ports, the same text as an empty
    // list.
    try {
        std::vector<std::string> Names;
        EnumerateSerialPorts(Names);
        return PortListText(Names);
    } catch (const std::exception &E) {
        DebugOutput(std::string("TJSExtension.port_list - ") + E.what());
        return "{\"count\": 0}";
    }
}

void TJSExtension::logout()
{
    DebugOutput("TJSExtension.logout");
    SendMessage("Logout");
}

void TJSExtension::go_url(const std::string &url)
{
    DebugOutput("TJSExtension.go_url - " + url);
    SendMessage("LoadURL", "URL", url);
}

void TJSExtension::run_cmd(const std::string &Command)
{
    // CommandToJsonText builds the whole message, so it is sent as it is, not wrapped by
    // SendMessage.
    const std::string Text = CommandToJsonText(Command);
    DebugOutput("TJSExtension.run_cmd - " + Text);
    TJavaScript::SendString(Text);
}

void TJSExtension::run_code(const std::string &Source)
{
    DebugOutput("TJSExtension.run_code - " + Source);
    SendMessage("RunCode", "Source", Source);
}

void TJSExtension::run_text(const std::string &Text)
{
    DebugOutput("TJSExtension.run_text - " + Text);
    SendMessage("RunText", "Text", Text);
}

void TJSExtension::saveVemtoBlock(const std::string &text)
{
    DebugOutput("TJSExtension.saveVemtoBlock - " + text);
    SendMessage("SaveVemtoBlock", "Text", text);
}

void TJSExtension::SetString(const std::string &name, const std::string &text)
{
    TNamedShareMemory::Write(name, text);
}

std::string TJSExtension::GetString(const std::string &name)
{
    return TNamedShareMemory::Read(name);
}

std::string TJSExtension::ask_to_ai(const std::string &question)
{
    // Result stays "" when the ask throws. qna_maker_ask itself also answers "" for a missing
    // endpoint or a failed request, so the page sees a single form of failure.
    std::string Result;
    try {
        Result = qna_maker_ask(QnaEndpoint(), QnaEndpointKey(), question);
    } catch (const std::exception &E) {
        DebugOutput(std::string("TJSExtension.ask_to_ai - ") + E.what());
    }
    DebugOutput("TJSExtension.ask_to_ai - question: " + question + ", Result: " + Result);
    return Result;
}

std::string TJSExtension::language_section(const std::string &language, const std::string &section)
{
    std::vector<std::string> Lines;
    // A refused language is only logged. Lines stays empty and the answer is "{}".
    if (!ReadLanguageSection(language, section, Lines))
        DebugOutput("TJSExtension.language_section - refused, not a language: " + language);
    QJsonObject Texts;
    for (const std::string &Line : Lines) {
        const QString Key = QString::fromStdString(TextUntil(Line, "="));
        // When a key appears twice, the first line wins. For "Title=Hello", the key is Title and
        // the text is Hello.
        if (!Texts.contains(Key))
            Texts.insert(Key, QString::fromStdString(TextAfterFirst(Line, "=")));
    }
    return QJsonDocument(Texts).toJson(QJsonDocument::Compact).toStdString();
}

const std::vector<TJSExtension::TFunction> &TJSExtension::Functions()
{
    // The table is built once, on the first call; C++ makes the initialization of this local
    // static thread-safe.
    static const std::vector<TFunction> List = {
        Entry("version", &TJSExtension::version),
        Entry("load", &TJSExtension::load),
        Entry("port_list", &TJSExtension::port_list),
        Entry("logout", &TJSExtension::logout),
        Entry("go_url", &TJSExtension::go_url),
        Entry("run_cmd", &TJSExtension::run_cmd),
        Entry("run_code", &TJSExtension::run_code),
        Entry("run_text", &TJSExtension::run_text),
        Entry("saveVemtoBlock", &TJSExtension::saveVemtoBlock),
        Entry("SetString", &TJSExtension::SetString),
        Entry("GetString", &TJSExtension::GetString),
        Entry("ask_to_ai", &TJSExtension::ask_to_ai),
        Entry("language_section", &TJSExtension::language_section),
    };
    return List;
}

bool TJSExtension::Call(const std::string &AName, const std::vector<std::string> &AArgs,
                        std::optional<std::string> &AResult)
{
    // The reset means an unknown name, a wrong count or a function without a result all leave
    // AResult empty.
    AResult.reset();
    for (const TFunction &Function : Functions()) {
        if (Function.Name != AName)
            continue;
        // Returning before Run keeps Apply's unchecked indexing within AArgs.
        if (static_cast<int>(AArgs.size()) != Function.ParamCount)
            return false;
        try {
            AResult = Function.Run(AArgs);
        } catch (const std::exception &E) {
            DebugOutput("TJSExtension." + AName + " - " + E.what());
            // After an exception, a function with a result answers "" and one without stays
            // nullopt. Either way the call counts as run and returns true.
            if (Function.HasResult)
                AResult = "";
        }
        return true;
    }
    return false;
}
