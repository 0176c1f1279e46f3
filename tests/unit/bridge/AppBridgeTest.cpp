/*
 * Exercises the App object that the bridge gives to loaded pages, both through a real page host
 * and directly through HandleAppPrompt. Each fixture test writes a temporary program folder, loads
 * one of its pages, evaluates expressions there, and compares the answer with what
 * TMessageRecorder saw sent and what TDebugCapture logged. The table-driven cases check argument
 * rules, path confinement of load, and which ini files count as languages. Other tests push
 * awkward and very large texts through, try to replace App or the builtins it depends on, and
 * check frames, origins and malformed prompt messages.
 */
#include <gtest/gtest.h>

#include <QRandomGenerator>

#include "BridgeTestSupport.h"
#include "board/ComPort.h"
#include "common/DebugCapture.h"
#include "common/Wait.h"
#include "core/Disk.h"
#include "core/JsonData.h"
#include "support/NamedShareMemory.h"
#include "web/AppBridge.h"
#include "web/JSExtension.h"

namespace {

// The Hangul in the lesson text checks that load returns file bytes as UTF-8 unchanged.
const std::string LessonText = "{\"title\": \"한글 lesson\"}";

std::string UniqueName(const std::string &APrefix)
{
    // A random 64-bit suffix keeps names from meeting names written by earlier runs or other tests
    // in the same named memory.
    return APrefix + std::to_string(QRandomGenerator::global()->generate64());
}

// A lesson folder with plain pages, a page that replaces what the bridge script relies on,
// and pages whose App calls are made from inside frames.
class AppBridgeTest : public ::testing::Test
{
protected:
    // English.ini repeats run under [Lesson]; the expected section answer
    // {"run":"Run","stop":"Stop"} shows the first value is kept and the later one is dropped.
    // VemtoCode/Select/English.ini has the same name as a language file but sits in a subfolder,
    // so it must never be reachable by a language name.
    AppBridgeTest()
        : Program({
            {"index.html", "<html><body>lesson</body></html>"},
            {"VemtoCode/Select/lesson.json", LessonText},
            {"secret.txt", "not for pages"},
            {"English.ini", "[Strings]\nLogout=Signed out\n[Lesson]\nrun=Run\nstop=Stop\nrun=Twice\n"},
            {"Korean.ini", "[Strings]\nLogout=로그아웃\n[Lesson]\nrun=실행\n"},
            // Program files of the ini form that are not languages: the settings, the window
            // placements, and a file of letters that has no texts.
            {"VemtoCode.ini", "[Etc]\nCountry=Korea\n[Lesson]\nrun=settings\n"},
            {"vemtocode.ini", "[fmMain]\nLeft=10\n"},
            {"Notes.ini", "[Strings]\n[Lesson]\nrun=notes\n"},
            {"VemtoCode/Select/English.ini", "[Strings]\nLogout=x\n[Lesson]\nrun=inner\n"},
            {"hostile.html", "<html><head><script>"
                             "window.prompt = function () { return 'replaced'; };"
                             "Reflect.apply = function () { return 'replaced'; };"
                             "JSON.stringify = function () { return 'replaced'; };"
                             "Array.prototype.toJSON = function () { return 'replaced'; };"
                             "</script></head><body>hostile</body></html>"},
            {"frames.html", "<html><body><script>window.answers = [];"
                            "addEventListener('message', function (e) { answers.push(e.data); });</script>"
                            "<iframe srcdoc=\"<script>parent.postMessage('srcdoc:' + typeof App, '*');"
                            "</script>\"></iframe>"
                            "<iframe src=\"frame.html\"></iframe></body></html>"},
            {"frame.html", "<html><body><script>parent.postMessage('file:' + typeof App, '*');"
                           "App.run_text('from a frame');</script></body></html>"},
        })
    {}

    // An assertion in SetUp ends the test before its body runs if index.html fails to load.
    void SetUp() override { ASSERT_TRUE(Host.Load(Program, "index.html")); }

    // Members are built in declaration order, so the folder and its environment setting exist
    // before the page host is created. They are destroyed in reverse, so the host goes first.
    TBridgeProgram Program;
    TMessageRecorder Recorder;
    TPageHost Host;
};

// Undefined and Value are the expected answer. Sent lists only the messages recorded during this
// one expression. An empty DebugLine skips the log check.
struct TCallCase {
    std::string Expression;
    bool Undefined;
    std::string Value;
    std::vector<std::string> Sent;
    std::string DebugLine;
};

TEST_F(AppBridgeTest, FunctionsAnswerAndSendAsTheirArgumentRuleAllows)
{
    std::vector<std::string> Ports;
    // Ports are read here so that the port_list expectation is built by the same formatter from
    // the same list the page sees.
    EnumerateSerialPorts(Ports);
    // A name that is never written: GetString on it must answer an empty string, not undefined.
    const std::string Unwritten = UniqueName("never.written.");
    const std::string LessonRead = "{\"title\": \"한글 lesson\"}\r\n";
    const std::string LessonPath = Program.Folder() + "VemtoCode/Select/lesson.json";
    // Wrong argument counts or types answer undefined and send nothing. Example: the page text
    // Code=RunText/Text=a\b is split at "/" into name=value pairs, and the backslash in a value
    // becomes "/", giving Text "a/b". The first three load forms all resolve to the lesson's own
    // folder and answer the file text followed by CRLF. A missing file answers an empty string.
    // Paths that climb out of the folder are refused and logged. language_section matches section
    // names regardless of case and refuses any name that is not a language file at the top of the
    // folder.
    const std::vector<TCallCase> Cases = {
        {"App.version()", false, "1.9", {}, "[Zuna] TJSExtension.version"},
        {"App.version(1)", true, "", {}, ""},
        {"App.version('1')", true, "", {}, ""},
        {"App.go_url(5)", true, "", {}, ""},
        {"App.go_url()", true, "", {}, ""},
        {"App.go_url('a', 'b')", true, "", {}, ""},
        {"App.go_url('http://x/a.html')",
         true,
         "",
         {"{\"Code\":\"LoadURL\",\"URL\":\"http://x/a.html\"}"},
         "[Zuna] TJSExtension.go_url - http://x/a.html"},
        {"App.logout()", true, "", {"{\"Code\":\"Logout\"}"}, "[Zuna] TJSExtension.logout"},
        {"App.run_cmd('Code=RunText/Text=a\\\\b')",
         true,
         "",
         {"{\"Code\":\"RunText\",\"Text\":\"a/b\"}"},
         "[Zuna] TJSExtension.run_cmd - {\"Code\":\"RunText\",\"Text\":\"a/b\"}"},
        {"App.run_cmd('Level=2')", true, "", {"{\"Level\":\"2\"}"}, "[Zuna] TJSExtension.run_cmd - {\"Level\":\"2\"}"},
        {"App.run_code('print(1)')",
         true,
         "",
         {"{\"Code\":\"RunCode\",\"Source\":\"print(1)\"}"},
         "[Zuna] TJSExtension.run_code - print(1)"},
        {"App.run_code(null)", true, "", {}, ""},
        {"App.run_text('x', undefined)", true, "", {}, ""},
        {"App.run_text(new String('x'))", true, "", {}, ""},
        {"App.saveVemtoBlock('<xml/>')",
         true,
         "",
         {"{\"Code\":\"SaveVemtoBlock\",\"Text\":\"<xml/>\"}"},
         "[Zuna] TJSExtension.saveVemtoBlock - <xml/>"},
        {"App.SetString('only one')", true, "", {}, ""},
        {"App.port_list()", false, TJSExtension::PortListText(Ports), {}, ""},
        {"App.load('./lesson.json')", false, LessonRead, {}, "[Zuna] TJSExtension.load - " + LessonPath},
        {"App.load('../lesson.json')", false, LessonRead, {}, "[Zuna] TJSExtension.load - " + LessonPath},
        {"App.load('lesson.json')", false, LessonRead, {}, ""},
        {"App.load('./missing.json')", false, "", {}, ""},
        {"App.load('../../../secret.txt')", false, "", {}, "TJSExtension.load - refused"},
        {"App.load('./x/../../../secret.txt')", false, "", {}, "TJSExtension.load - refused"},
        {"App.nothing", true, "", {}, ""},
        {"App.GetString('" + Unwritten + "')", false, "", {}, ""},
        {"App.GetString()", true, "", {}, ""},
        {"App.language_section('English', 'Lesson')", false, "{\"run\":\"Run\",\"stop\":\"Stop\"}", {}, ""},
        {"App.language_section('Korean', 'lesson')", false, "{\"run\":\"실행\"}", {}, ""},
        {"App.language_section('English', 'Editor')", false, "{}", {}, ""},
        {"App.language_section('VemtoCode', 'Lesson')",
         false,
         "{}",
         {},
         "TJSExtension.language_section - refused, not a language: VemtoCode"},
        {"App.language_section('vemtocode', 'fmMain')", false, "{}", {}, "refused, not a language: vemtocode"},
        {"App.language_section('Notes', 'Lesson')", false, "{}", {}, "refused, not a language: Notes"},
        {"App.language_section('Thai', 'Lesson')", false, "{}", {}, "refused, not a language: Thai"},
        {"App.language_section('VemtoCode/Select/English', 'Lesson')", false, "{}", {}, "refused, not a language"},
        {"App.language_section('../English', 'Lesson')", false, "{}", {}, "refused, not a language"},
        {"App.language_section('English.ini', 'Lesson')", false, "{}", {}, "refused, not a language"},
        {"App.language_section('', 'Lesson')", false, "{}", {}, "refused, not a language"},
        {"App.language_section('English')", true, "", {}, ""},
        {"App.language_section('English', 1)", true, "", {}, ""},
    };
    for (const TCallCase &Case : Cases) {
        SCOPED_TRACE(Case.Expression);
        // A capture created for each case means DebugLine can only match what this expression
        // logged.
        TDebugCapture Capture;
        // The count before the call lets the comparison look only at messages this case added.
        const std::size_t Before = Recorder.Texts().size();
        const TPageAnswer Answer = Host.Eval(QString::fromStdString(Case.Expression));
        EXPECT_EQ(Answer.Undefined, Case.Undefined) << Answer.Value.toStdString();
        EXPECT_EQ(Answer.Value.toStdString(), Case.Value);
        const std::vector<std::string> Texts = Recorder.Texts();
        EXPECT_EQ(std::vector<std::string>(Texts.begin() + Before, Texts.end()), Case.Sent);
        if (!Case.DebugLine.empty()) {
            EXPECT_TRUE(Capture.Contains(Case.DebugLine));
        }
    }
}

TEST_F(AppBridgeTest, NoPortsAnswerTheBareCount)
{
    // An empty list gives the bare count with no rows member. Names are trimmed, so " COM3 " is
    // listed as "COM3", and each row is written to the debug log.
    EXPECT_EQ(TJSExtension::PortListText({}), "{\"count\": 0}");
    TDebugCapture Capture;
    EXPECT_EQ(TJSExtension::PortListText({" COM3 ", "ttyUSB0"}),
              "{\"count\": 2, \"rows\": [{\"name\": \"COM3\"}, {\"name\": \"ttyUSB0\"}]}");
    EXPECT_TRUE(Capture.Contains("[Zuna] TJSExtension.port_list - {\"name\": \"COM3\"}"));
}

// Texts the record, the script and the prompt must all carry unchanged.
const std::vector<std::string> &AwkwardTexts()
{
    // These cover quotes of both kinds, backslashes (including a trailing one), Hangul and an
    // emoji outside the BMP, text that looks like a bridge message, control characters, and the
    // empty string.
    static const std::vector<std::string> Texts = {
        "say \"hi\" and 'bye'", "C:\\dir\\sub\\code.py", "ends with a backslash \\",   "\\\"quoted\\\"",
        "한글 텍스트와 😀",      "{\"Code\":\"Logout\"}", "line one\nline two\ttabbed", "",
    };
    return Texts;
}

TEST_F(AppBridgeTest, SendingFunctionsCarryAwkwardTextsUnchanged)
{
    // Each row holds the App function, the Code it must send, and the member that must carry the
    // text.
    const struct {
        const char *Function;
        const char *Code;
        const char *Member;
    } Senders[] = {
        {"go_url", "LoadURL", "URL"},
        {"run_code", "RunCode", "Source"},
        {"run_text", "RunText", "Text"},
        {"saveVemtoBlock", "SaveVemtoBlock", "Text"},
    };
    for (const auto &Sender : Senders) {
        for (const std::string &Text : AwkwardTexts()) {
            SCOPED_TRACE(std::string(Sender.Function) + ": " + Text);
            const std::size_t Before = Recorder.Texts().size();
            // JsString makes the text a JavaScript literal, so the page receives exactly these
            // characters.
            const TPageAnswer Answer = Host.Eval(QString("App.") + Sender.Function + "(" + JsString(Text) + ")");
            EXPECT_TRUE(Answer.Undefined);
            const std::vector<std::string> Texts = Recorder.Texts();
            ASSERT_EQ(Texts.size(), Before + 1);
            const TJsonData Received(Texts.back());
            // Code must be the first member of the message, not merely present in it.
            EXPECT_EQ(Received.Names(0), "Code");
            EXPECT_EQ(Received.Values("Code"), Sender.Code);
            EXPECT_EQ(Received.Values(Sender.Member), Text);
        }
    }
}

TEST_F(AppBridgeTest, SharedTextsCarryAwkwardTextsAcrossPages)
{
    // A second host has its own profile, so the text can only cross between pages through the
    // shared named memory, which is also read directly below.
    TPageHost Reader;
    ASSERT_TRUE(Reader.Load(Program, "index.html"));
    for (const std::string &Text : AwkwardTexts()) {
        SCOPED_TRACE(Text);
        // The name itself contains Hangul and quotes, so names must survive the trip as well as
        // values.
        const std::string Name = UniqueName("bridge.test.한글 \"name\".");
        EXPECT_TRUE(Host.Eval("App.SetString(" + JsString(Name) + ", " + JsString(Text) + ")").Undefined);
        const TPageAnswer Answer = Reader.Eval("App.GetString(" + JsString(Name) + ")");
        EXPECT_FALSE(Answer.Undefined);
        EXPECT_EQ(Answer.Value.toStdString(), Text);
        EXPECT_EQ(TNamedShareMemory::Read(Name), Text);
    }
}

TEST_F(AppBridgeTest, LargeProgramReachesTheHandlerWhole)
{
    std::string Source;
    // Lines are added until the source passes 1 MiB. Each line carries Hangul, a backslash and
    // quotes so that escaping problems would show over the whole length.
    for (int Line = 0; Source.size() < 1024 * 1024; ++Line)
        Source += "print('줄 " + std::to_string(Line) + " \\d \"quoted\"')\n";
    ASSERT_TRUE(Host.Eval("App.run_code(" + JsString(Source) + ")", 60000).Undefined);
    // Exactly one message proves the source was neither split nor sent twice.
    ASSERT_EQ(Recorder.Texts().size(), 1u);
    EXPECT_EQ(TJsonData(Recorder.Texts()[0]).Values("Source"), Source);

    const std::string Name = UniqueName("bridge.large.");
    Host.Eval("App.SetString(" + JsString(Name) + ", " + JsString(Source) + ")", 60000);
    EXPECT_EQ(Host.Eval("App.GetString(" + JsString(Name) + ")", 60000).Value.toStdString(), Source);
}

TEST_F(AppBridgeTest, PagesCannotReplaceApp)
{
    // Assigning to App is ignored, and the following call still reaches the real object.
    EXPECT_EQ(Host.Eval("(App = 5, App.version())").Value, "1.9");
    // "true" means each read of App yields a new object, so a page cannot keep and alter the one
    // it got.
    EXPECT_EQ(Host.Eval("App !== App").Value, "true");
    EXPECT_EQ(Host.Eval("(delete window.App, typeof App.version)").Value, "function");
}

// The page overrides prompt, Reflect.apply, JSON.stringify and Array.prototype.toJSON before any
// App call. The final check shows the override of prompt is really in force for the page's own
// scripts.
TEST_F(AppBridgeTest, PageThatReplacesWhatTheScriptUsesStillReachesApp)
{
    ASSERT_TRUE(Host.Load(Program, "hostile.html"));
    EXPECT_EQ(Host.Eval("App.version()").Value, "1.9");
    Host.Eval("App.run_text('after replacing')");
    ASSERT_FALSE(Recorder.Texts().empty());
    EXPECT_EQ(Recorder.Texts().back(), "{\"Code\":\"RunText\",\"Text\":\"after replacing\"}");
    EXPECT_EQ(Host.Eval("prompt('plain')").Value, "replaced");
}

// App lives in the page's main frame only; a frame of the page has none of its own.
TEST_F(AppBridgeTest, FramesHaveNoApp)
{
    ASSERT_TRUE(Host.Load(Program, "frames.html"));
    // Both frames report typeof App by postMessage, and the page waits until both answers arrive.
    // The results are sorted because arrival order is not fixed.
    ASSERT_TRUE(WaitUntil([&] { return Host.Eval("answers.length").Value == "2"; }, 20000));
    EXPECT_EQ(Host.Eval("answers.slice().sort().join(',')").Value, "file:undefined,srcdoc:undefined");
    EXPECT_EQ(Host.Eval("App.version()").Value, "1.9");
    // frame.html also calls App.run_text. An empty recorder shows that no message left the frame.
    EXPECT_TRUE(Recorder.Texts().empty());
}

TEST_F(AppBridgeTest, BurstOfCallsAnswersEveryOneInOrder)
{
    // A thousand synchronous calls alternate between an answering function and a sending one. bad
    // counts every version reply that was wrong.
    const QString Loop = "(function () { var bad = 0;"
                         "for (var i = 0; i < 1000; i++) {"
                         "  if (App.version() !== '1.9') bad++;"
                         "  App.run_text('n' + i);"
                         "} return bad; })()";
    EXPECT_EQ(Host.Eval(Loop, 120000).Value, "0");
    const std::vector<std::string> Texts = Recorder.Texts();
    ASSERT_EQ(Texts.size(), 1000u);
    // Messages must arrive in call order: the I-th one carries "n" followed by I.
    for (int I = 0; I < 1000; ++I)
        EXPECT_EQ(TJsonData(Texts[I]).Values("Text"), "n" + std::to_string(I));
}

struct TPromptCase {
    QString Message;
    bool Handled;
};

// Without the marker, HandleAppPrompt returns false and leaves Result alone, so the prompt gets
// ordinary handling. With the marker, every malformed body is still claimed, and the answer is the
// marker itself, which the test name calls undefined. The bodies include non-JSON, a non-object, a
// missing or non-list argument array, a wrong argument type or count, an unknown function name, a
// wrongly cased one, and truncated JSON with a repeated key.
TEST(AppPrompt, MalformedCallsRunNothingAndAnswerUndefined)
{
    TMessageRecorder Recorder;
    const QString Marker = AppPromptMarker();
    const QUrl Page = QUrl::fromLocalFile(QString::fromStdString(GetExecPath() + "index.html"));
    const QUrl Origin("file:///");
    const std::vector<TPromptCase> Cases = {
        {"an ordinary question", false},
        {"", false},
        {Marker, true},
        {Marker + "not json", true},
        {Marker + "[1, 2]", true},
        {Marker + "{\"f\": \"go_url\"}", true},
        {Marker + "{\"f\": 5, \"a\": []}", true},
        {Marker + "{\"f\": \"go_url\", \"a\": [5]}", true},
        {Marker + "{\"f\": \"go_url\", \"a\": [null]}", true},
        {Marker + "{\"f\": \"go_url\", \"a\": [\"x\", \"y\"]}", true},
        {Marker + "{\"f\": \"go_url\", \"a\": \"x\"}", true},
        {Marker + "{\"f\": \"no_such\", \"a\": []}", true},
        {Marker + "{\"f\": \"Version\", \"a\": []}", true},
        {Marker + "{\"f\": \"logout\", \"a\": [], \"f\": \"go_url\"", true},
    };
    for (const TPromptCase &Case : Cases) {
        SCOPED_TRACE(Case.Message.toStdString());
        QString Result = "untouched";
        EXPECT_EQ(HandleAppPrompt(Page, Origin, Case.Message, &Result), Case.Handled);
        EXPECT_EQ(Result, Case.Handled ? Marker : QString("untouched"));
    }
    // None of the malformed calls sent anything. The well-formed run_text after them shows the
    // same handler does send.
    EXPECT_TRUE(Recorder.Texts().empty());
    QString Result;
    ASSERT_TRUE(HandleAppPrompt(Page, Origin, Marker + "{\"f\":\"run_text\",\"a\":[\"ok\"]}", &Result));
    EXPECT_EQ(Result, Marker);
    EXPECT_EQ(Recorder.Texts(), std::vector<std::string>{"{\"Code\":\"RunText\",\"Text\":\"ok\"}"});
}

struct TCallerCase {
    const char *Name;
    QUrl Page;
    QUrl Origin;
    bool Trusted;
};

// Only the main frame of a trusted page, or a frame of its origin, is told it may have App and
// gets its calls run; every other caller is refused, whatever it sends.
TEST(AppPrompt, CallsRunOnlyForTrustedPagesAndTheirOrigin)
{
    const QString Marker = AppPromptMarker();
    const QUrl Lesson = QUrl::fromLocalFile(QString::fromStdString(GetExecPath() + "VemtoCode/Select/index.html"));
    const QUrl Remote("http://127.0.0.1:8080/lesson.html");
    // The cases are: the lesson page with a file origin; a remote frame, an empty origin and a
    // remote page inside it; a local file outside the program folder; and a blank page.
    const std::vector<TCallerCase> Cases = {
        {"lesson", Lesson, QUrl("file:///"), true},
        {"remote frame in a lesson", Lesson, QUrl("http://127.0.0.1:8080/"), false},
        {"error page of a lesson", Lesson, QUrl(), false},
        {"remote page", Remote, QUrl("http://127.0.0.1:8080/"), false},
        {"local file elsewhere", QUrl("file:///etc/hostname"), QUrl("file:///"), false},
        {"blank page", QUrl("about:blank"), QUrl(), false},
    };
    for (const TCallerCase &Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TMessageRecorder Recorder;
        TDebugCapture Capture;
        QString Answer;
        // Marker plus "?" asks whether App is available: "1" means yes, and the bare marker means
        // no.
        ASSERT_TRUE(HandleAppPrompt(Case.Page, Case.Origin, Marker + "?", &Answer));
        EXPECT_EQ(Answer, Case.Trusted ? QString("1") : Marker);
        ASSERT_TRUE(HandleAppPrompt(Case.Page, Case.Origin, Marker + "{\"f\":\"version\",\"a\":[]}", &Answer));
        EXPECT_EQ(Answer, Case.Trusted ? QString("1.9") : Marker);
        ASSERT_TRUE(HandleAppPrompt(Case.Page, Case.Origin,
                                    Marker + "{\"f\":\"run_cmd\",\"a\":[\"Code=SystemMainJS/Value=x\"]}", &Answer));
        // run_cmd sends its message only for a trusted caller. Each refusal is logged as checked
        // below.
        EXPECT_EQ(Recorder.Texts().size(), Case.Trusted ? 1u : 0u);
        EXPECT_EQ(Capture.Contains("HandleAppPrompt - no App for"), !Case.Trusted);
    }
}

} // namespace
