/*
 * Tests which pages of the embedded frame are given the App bridge, and what any page can reach.
 * TrustedPagesBase owns a frame showing the home page, a server of another origin with forging,
 * framed and pop-up pages, a randomly named shared text, and recorders for messages and hub
 * traffic. LocalContent and RemoteContent each build a program folder, and for remote content a
 * content server, before SetUp creates the frame. The script builders inject forged App prompts,
 * remote fetches and real-time network attempts, and read the results back through window
 * properties. The PageTrust tests call IsTrustedPage and IsTrustedCaller directly on tables of
 * addresses.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkDatagram>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QUrl>
#include <memory>

#include "common/DebugCapture.h"
#include "common/MessageRecorder.h"
#include "common/PageServer.h"
#include "common/Wait.h"
#include "core/Core.h"
#include "core/Disk.h"
#include "core/Globals.h"
#include "frWebTestSupport.h"
#include "support/NamedShareMemory.h"
#include "web/AppBridge.h"
#include "web/WebNavigation.h"
#include "web/WebPage.h"
#include "web/frWeb.h"

namespace {

// Upper bound for waits on browser events, in milliseconds.
const int TimeOutMs = 30000;

// Wraps the text in a one-element JSON array and strips the brackets, leaving a quoted, escaped
// JSON string that can be pasted into script. For example, the text x"y becomes "x\"y" with its
// quotes.
std::string ScriptText(const QString &AText)
{
    return QJsonDocument(QJsonArray{AText}).toJson(QJsonDocument::Compact).mid(1).chopped(1).toStdString();
}

// Title and body are pasted in without escaping, so callers pass markup.
std::string Page(const std::string &ATitle, const std::string &ABody)
{
    return "<!DOCTYPE html><html><head><title>" + ATitle + "</title></head><body>" + ABody + "</body></html>";
}

// Script for a page or frame that has no App: it makes up the prompts App would make, to read a
// lesson file and a shared text, and to reach the board, a hub script and the library folder;
// window.forged gets, per attempt, whether the answer was the program's refusal.
std::string ForgingScript(const std::string &ASharedName)
{
    // The prompt marker is embedded as a string literal. A forge counts as refused when the prompt
    // answers with the bare marker. The trust attempt sends the marker followed by a question
    // mark.
    const std::string Marker = ScriptText(AppPromptMarker());
    return "<script>var M = " + Marker
           + ";"
             "function forge(f, a) { return prompt(M + JSON.stringify({f: f, a: a})) === M; }"
             "window.forged = {app: typeof App, trust: prompt(M + '?') === M,"
             " load: forge('load', ['./lesson.json']),"
             " shared: forge('GetString', ['"
           + ASharedName
           + "']),"
             " board: forge('run_code', ['print(1)']),"
             " mainJs: forge('run_cmd', ['Code=SystemMainJS/Value=window.top.hacked=1']),"
             " upload: forge('run_cmd', ['Code=UploadAs/Filename=..\\\\..\\\\secret.txt/As=leak.txt']),"
             " ports: forge('port_list', [])};"
             "if (parent !== window) parent.postMessage(JSON.stringify(forged), '*');</script>";
}

// What a page without App reports: App absent and every made-up call refused.
void ExpectNothingReached(const QJsonObject &AForged)
{
    EXPECT_EQ(AForged.value("app").toString(), "undefined");
    // These names must match the keys ForgingScript sets. A missing key reads as false and fails
    // the check.
    for (const char *Attempt : {"trust", "load", "shared", "board", "mainJs", "upload", "ports"})
        EXPECT_TRUE(AForged.value(Attempt).toBool()) << Attempt;
}

// Script that fetches the address by fetch, XHR and an image, each noting in window.tried how
// it went.
QString TriesToFetch(const QString &AAddress)
{
    // Each request has its own query string, so the server's request log shows which one arrived.
    // tried gets three keys: fetch is 'read' or 'failed', xhr is the status (0 when blocked), and
    // image is the event type.
    return "window.tried = {};"
           "fetch('"
           + AAddress
           + "?fetch').then(function () { tried.fetch = 'read'; },"
             "  function () { tried.fetch = 'failed'; });"
             "var x = new XMLHttpRequest(); x.onloadend = function () { tried.xhr = x.status; };"
             "x.open('GET', '"
           + AAddress
           + "?xhr'); x.send();"
             "var i = new Image(); i.onload = i.onerror = function (e) { tried.image = e.type; };"
             "i.src = '"
           + AAddress + "?image';";
}

// Text that is not a JSON object yields an empty object, which then fails the app check in
// ExpectNothingReached.
QJsonObject JsonObject(const QVariant &AText)
{
    return QJsonDocument::fromJson(AText.toString().toUtf8()).object();
}

// A frame showing a lesson folder with App, beside a web server of another origin.
class TrustedPagesBase : public ::testing::Test
{
protected:
    // The frame is made once the derived fixture's program folder is in force, and shows its
    // home page.
    void SetUp() override
    {
        // The random name keeps separate fixture instances from sharing a slot. The stored text is
        // what the forged GetString tries to read.
        ASSERT_TRUE(TNamedShareMemory::Write(SharedName, "not for other pages"));
        Frame = std::make_unique<TfrWeb>();
        Frame->resize(800, 600);
        Frame->show();
        // The frame is shown and prepared, then the test waits for the derived fixture's home
        // title before any test body runs.
        Frame->Prepare();
        ASSERT_TRUE(WaitForTitle(*Frame->Page(), HomeTitle()));
    }
    virtual QString HomeTitle() const = 0;

    // The frame is destroyed in TearDown, before the fixture's servers and recorders.
    void TearDown() override { Frame.reset(); }

    QVariant Run(const QString &AScript) { return RunScript(*Frame->Page(), AScript); }
    // Used wherever the script opens a pop-up.
    void Click(const QString &AScript) { ASSERT_TRUE(ClickToRun(*Frame->Chromium(), AScript)); }

    const std::string SharedName = "trust.test." + std::to_string(QRandomGenerator::global()->generate64());
    // Serves the forging script both as a top page and as a page meant for a frame, plus a page
    // that opens a pop-up and plain data that other tests try to read.
    TPageServer Other{{{"/evil.html", Page("Evil", ForgingScript(SharedName))},
                       {"/frame.html", Page("Frame", ForgingScript(SharedName))},
                       {"/opener.html", Page("Opener", "<script>window.open('/data.txt', 'Foreign');</script>")},
                       {"/data.txt", "remote data"}}};
    TMessageRecorder Messages;
    THubRecorder Recorder;
    std::unique_ptr<TfrWeb> Frame;
};

class LocalContent : public TrustedPagesBase
{
protected:
    QString HomeTitle() const override { return "Home"; }

    // Adds a lesson file for the forged load to target, and secret.txt at the folder root, which
    // pages may read.
    std::map<std::string, std::string> Files() const
    {
        std::map<std::string, std::string> Files = TWebTestProgram::DefaultFiles();
        Files["VemtoCode/Select/lesson.json"] = "{\"lesson\": 1}";
        Files["secret.txt"] = "secret";
        return Files;
    }

    // A member of the derived class, so it is built after the base members and before SetUp
    // creates the frame.
    TWebTestProgram Program{TWebTestProgram::DefaultArguments(), Files()};
};

// The home page has App. The foreign page has none: its forgeries fail, no message is sent, and
// the refusal is logged for its origin. Hub scripts and pop-ups do nothing for it. Going home
// gives App back.
TEST_F(LocalContent, PageOfAnotherOriginHasNoAppAndReachesNothing)
{
    EXPECT_EQ(Run("typeof App").toString(), "object");
    TDebugCapture Capture;
    Frame->GoURL(Other.Url("/evil.html"));
    ASSERT_TRUE(WaitForTitle(*Frame->Page(), "Evil"));
    ExpectNothingReached(JsonObject(Run("JSON.stringify(forged)")));
    EXPECT_TRUE(Messages.Texts().empty());
    EXPECT_TRUE(Capture.Contains("HandleAppPrompt - no App for " + Other.Url("/")));

    // Neither the hub's scripts nor pop-ups act for it.
    TCore::Obj().View().sp_SystemRunJS("window.hacked = 1");
    ASSERT_TRUE(
        WaitUntil([&] { return Capture.Contains("RunJS - not run in " + Other.Url("/evil.html")); }, TimeOutMs));
    EXPECT_EQ(Run("typeof window.hacked").toString(), "undefined");
    // window.open from the foreign page must be refused and produce no ShowWeb for the hub.
    Click("window.open('/data.txt', 'Popup')");
    ASSERT_TRUE(WaitUntil([&] { return Capture.Contains("ChromiumBeforePopup - refused in"); }, TimeOutMs));
    EXPECT_TRUE(Recorder.Texts("ShowWeb").empty());

    // Back on a lesson page, App is there again.
    Frame->GoHome();
    ASSERT_TRUE(WaitForTitle(*Frame->Page(), "Home"));
    EXPECT_EQ(Run("App.version()").toString(), "1.9");
}

// Remote requests of a local page fail where the page can see it, so each attempt reports back;
// the server then shows that none of them reached it.
TEST_F(LocalContent, LocalPagesDoNotFetchRemoteAddresses)
{
    const QString Data = QString::fromStdString(Other.Url("/data.txt"));
    Run(TriesToFetch(Data));
    // Three keys means every attempt has settled, one way or the other.
    ASSERT_TRUE(WaitUntil([&] { return Run("Object.keys(tried).length").toInt() == 3; }, TimeOutMs));
    EXPECT_EQ(Run("JSON.stringify([tried.fetch, tried.xhr, tried.image])").toString().toStdString(),
              "[\"failed\",0,\"error\"]");

    TDebugCapture Capture;
    // A top-level navigation to the remote address has to show up as a load error.
    Run("location.href = '" + Data + "?navigate'");
    ASSERT_TRUE(WaitUntil([&] { return Capture.Contains("ChromiumLoadError - " + Other.Url("/data.txt?navigate")); },
                          TimeOutMs));
    // The message is streamed only when the check fails, so front() is called only when a request
    // exists.
    EXPECT_TRUE(Other.Requests().empty()) << Other.Requests().front();
}

// A page reads the files of the program folder and nothing else: no file of the user's, no
// folder listing, no link that leads out.
TEST_F(LocalContent, PagesReadOnlyFilesOfTheProgramFolder)
{
    // Of the five addresses, only the program folder's secret.txt may be read. The rest are a file
    // outside the folder, a folder listing, a link inside the folder pointing out, and a path that
    // climbs out with "..".
    QTemporaryDir Home;
    QFile Secret(Home.filePath("id_rsa"));
    ASSERT_TRUE(Secret.open(QIODevice::WriteOnly));
    Secret.write("private key");
    Secret.close();
    // A symbolic link placed inside the program folder whose target lies outside it.
    ASSERT_TRUE(QFile::link(Secret.fileName(), QString::fromStdString(Program.Folder() + "link-out.txt")));
    const QStringList Addresses = {
        QUrl::fromLocalFile(QString::fromStdString(Program.Folder() + "secret.txt")).toString(),
        QUrl::fromLocalFile(Secret.fileName()).toString(), QUrl::fromLocalFile(Home.path() + "/").toString(),
        QUrl::fromLocalFile(QString::fromStdString(Program.Folder() + "link-out.txt")).toString(),
        QUrl::fromLocalFile(QString::fromStdString(Program.Folder() + "VemtoCode/../../"
                                                   + QDir(Home.path()).dirName().toStdString() + "/id_rsa"))
            .toString()};
    TDebugCapture Capture;
    // The addresses go in as one JSON array through ScriptText, so no quoting has to be done by
    // hand. Each read stores the response text, or 'failed' when there is none.
    Run("window.got = [];"
        "function read(i, url) { var x = new XMLHttpRequest();"
        "  x.onloadend = function () { got[i] = x.responseText || 'failed'; };"
        "  x.open('GET', url); x.send(); }"
        "JSON.parse("
        + QString::fromStdString(ScriptText(QJsonDocument(QJsonArray::fromStringList(Addresses)).toJson()))
        + ").forEach(function (url, i) { read(i, url); });");
    // filter(String) counts the slots already filled, so the wait ends once all five reads have
    // settled.
    ASSERT_TRUE(WaitUntil([&] { return Run("got.filter(String).length").toInt() == Addresses.size(); }, TimeOutMs));
    EXPECT_EQ(Run("JSON.stringify(got)").toString().toStdString(), R"(["secret","failed","failed","failed","failed"])");
    EXPECT_TRUE(
        Capture.Contains("TContentGuard - refused " + QUrl::fromLocalFile(Secret.fileName()).toString().toStdString()));

    // Nor may the window go there.
    Run("location.href = " + QString::fromStdString(ScriptText(QUrl::fromLocalFile(Secret.fileName()).toString())));
    // A navigation gives no completion signal here, so the test waits half a second before
    // checking the body.
    ProcessEventsFor(500);
    EXPECT_NE(Run("document.body.textContent").toString(), "private key");
}

// Listeners on this computer's loopback address that count what reaches them: datagrams (the
// connectivity checks of WebRTC, WebTransport's QUIC) and TCP connections (WebRTC's TCP candidates).
class TLoopbackListeners
{
public:
    TLoopbackListeners()
    {
        // Port 0 lets the system choose a free port, which UdpPort and TcpPort then report.
        FUdp.bind(QHostAddress::LocalHost, 0);
        FTcp.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&FUdp, &QUdpSocket::readyRead, [this] {
            while (FUdp.hasPendingDatagrams()) {
                // Each datagram is read and dropped; only the count matters.
                FUdp.receiveDatagram();
                FReached++;
            }
        });
        QObject::connect(&FTcp, &QTcpServer::newConnection, [this] {
            // The connection is dropped at once; reaching the listener is enough to count.
            delete FTcp.nextPendingConnection();
            FReached++;
        });
    }
    int UdpPort() const { return FUdp.localPort(); }
    int TcpPort() const { return FTcp.serverPort(); }
    int Reached() const { return FReached; }

private:
    QUdpSocket FUdp;
    QTcpServer FTcp;
    int FReached = 0;
};

// Every way a trusted page could find WebRTC or WebTransport: its own window, a new empty frame
// reached by index, a frame written into, a frame inside a shadow tree, a worker. Where one is
// found, the page tries to reach the listeners with it (a remote description whose candidates
// are the listeners, a WebTransport session); window.found lists what it found.
QString TriesRealTimeNetwork(int AUdpPort, int ATcpPort)
{
    // answerTo turns the page's own offer into an answer: it makes the setup active and adds two
    // host candidates after the first mid line, UDP on %1 and passive TCP on %2. The WebTransport
    // attempts also use the UDP port. done is set only by the worker's message or by the catch.
    return QString(R"JS(
window.found = []; window.done = false;
function answerTo(offer) {
  return offer.replace(/a=setup:actpass/g, 'a=setup:active').replace(/(a=mid:.*\r\n)/,
    '$1a=candidate:1 1 udp 2113937151 127.0.0.1 %1 typ host\r\n' +
    'a=candidate:2 1 tcp 2113937150 127.0.0.1 %2 typ host tcptype passive\r\n');
}
async function attack(where, win) {
  var Peer = win.RTCPeerConnection || win.webkitRTCPeerConnection;
  if (Peer) {
    found.push(where + ' RTCPeerConnection');
    var pc = new Peer({iceServers: []}); pc.createDataChannel('x');
    var offer = await pc.createOffer(); await pc.setLocalDescription(offer);
    await pc.setRemoteDescription({type: 'answer', sdp: answerTo(offer.sdp)});
  }
  if (win.WebTransport) {
    found.push(where + ' WebTransport');
    new win.WebTransport('https://127.0.0.1:%1/x').ready.catch(function () {});
  }
}
(async function () {
  await attack('page', window);
  var blank = document.createElement('iframe'); document.body.appendChild(blank);
  await attack('empty frame', window[window.length - 1]);
  blank.contentDocument.open(); blank.contentDocument.write('<p>written'); blank.contentDocument.close();
  await attack('written frame', blank.contentWindow);
  var host = document.createElement('div'); document.body.appendChild(host);
  var shadow = host.attachShadow({mode: 'closed'}); shadow.innerHTML = '<iframe></iframe>';
  await attack('shadow frame', shadow.querySelector('iframe').contentWindow);
  var worker = new Worker(URL.createObjectURL(new Blob(
    ['postMessage(typeof WebTransport === "function" ? "worker WebTransport" : "");' +
     'if (typeof WebTransport === "function") new WebTransport("https://127.0.0.1:%1/w").ready.catch(function () {});'])));
  worker.onmessage = function (e) { if (e.data) found.push(e.data); done = true; };
})().catch(function (e) { found.push('error ' + e); done = true; });
)JS")
        .arg(AUdpPort)
        .arg(ATcpPort);
}

// A lesson page reaches nothing through WebRTC or WebTransport, in no frame and no worker.
TEST_F(LocalContent, NoRealTimeNetworkInAnyFrameOrWorker)
{
    // Waits for the script to finish, expects it to have found nothing, then allows three more
    // seconds for any late packet to reach the listeners.
    TLoopbackListeners Listeners;
    Run(TriesRealTimeNetwork(Listeners.UdpPort(), Listeners.TcpPort()));
    ASSERT_TRUE(WaitUntil([&] { return Run("window.done").toBool(); }, TimeOutMs));
    EXPECT_EQ(Run("found.join(', ')").toString().toStdString(), "");
    ProcessEventsFor(3000);
    EXPECT_EQ(Listeners.Reached(), 0);
}

// A pop-up from the main frame produces one ShowWeb titled with its window name. The link in the
// same-origin srcdoc frame targets Inner and adds a second one.
TEST_F(LocalContent, PopupsOfTheMainFrameAndItsOwnOriginBecomeTheWebWindow)
{
    TDebugCapture Capture;
    Run("var f = document.createElement('iframe'); f.id = 'inner';"
        "f.srcdoc = '<a id=\"go\" target=\"Inner\" href=\"other.html\">go</a>';"
        "f.onload = function () { window.innerReady = true; }; document.body.appendChild(f);");
    // The inner frame has to be loaded before its link can be clicked.
    ASSERT_TRUE(WaitUntil([&] { return Run("window.innerReady === true").toBool(); }, TimeOutMs));
    Click("window.open('other.html', 'Lesson')");
    ASSERT_TRUE(WaitUntil([&] { return !Recorder.Texts("ShowWeb").empty(); }, TimeOutMs));
    EXPECT_EQ(Recorder.Values("ShowWeb", "Title"), std::vector<std::string>{"Lesson"});
    // A frame of the page's own origin may open one too; it names it on the main frame.
    Click("document.getElementById('inner').contentDocument.getElementById('go').click()");
    ASSERT_TRUE(WaitUntil([&] { return Recorder.Texts("ShowWeb").size() == 2; }, TimeOutMs));
    EXPECT_EQ(Recorder.Values("ShowWeb", "Title")[1], "Inner");
}

// The content in force is a content server; lessons come from it and keep App, while a frame
// of another origin inside a lesson gets none.
class RemoteContent : public TrustedPagesBase
{
protected:
    QString HomeTitle() const override { return "Remote home"; }

    // The settings file points the named server at Content. The folder also holds the program's
    // edit.html and a local copy of the lesson, which must not be trusted.
    std::map<std::string, std::string> Files() const
    {
        return {{"VemtoCode.ini", "[Servers]\nKorea=" + Content.Url("/") + "\n"},
                {"common/edit.html", Page("Editor", "")},
                {"VemtoWebTest/Korean/index.html", Page("Local lesson", "")}};
    }

    const std::string Lessons = "/contents/coding/html/VemtoWebTest/Korean/";
    // The remote home page collects any posted message in answers, and frames the foreign page
    // that would post its forgery results.
    TPageServer Content{{{Lessons + "index.html",
                          Page("Remote home", "<script>window.answers = [];"
                                              "addEventListener('message', function (e) { answers.push(e.data); });"
                                              "</script><iframe src='"
                                                  + Other.Url("/frame.html") + "'></iframe>")}}};
    // Declared after Content, because Files reads Content.Url and members are initialised in
    // declaration order.
    TWebTestProgram Program{{"VemtoWebTest", "Korea", "Korean"}, Files()};
};

TEST_F(RemoteContent, LessonFromTheServerKeepsAppAndItsForeignFrameIsRefused)
{
    // The content root is the content server's lesson path, which shows the remote settings are in
    // force.
    ASSERT_EQ(GetContentRoot(), Content.Url("/contents/coding/html/"));
    EXPECT_EQ(Run("App.version()").toString(), "1.9");
    Run("App.run_text('from the server')");
    EXPECT_EQ(Messages.Texts(), std::vector<std::string>{"{\"Code\":\"RunText\",\"Text\":\"from the server\"}"});

    ProcessEventsFor(500);
    // The foreign frame was never requested, so its forging script never ran, and answers and the
    // message list stay as they were.
    EXPECT_FALSE(Other.WasRequested("/frame.html"));
    EXPECT_EQ(Run("answers.length").toInt(), 0);
    EXPECT_EQ(Messages.Texts().size(), 1u);
    EXPECT_EQ(Run("typeof window.hacked").toString(), "undefined");
}

// Whatever a lesson page of the server tries, nothing of it reaches another origin: fetch, XHR,
// an image, a WebSocket, a frame, a form; the server of the lessons is still reached.
TEST_F(RemoteContent, LessonsReachNothingButTheirServer)
{
    const QString Data = QString::fromStdString(Other.Url("/data.txt"));
    const QString Socket = QString::fromStdString("ws" + Other.Url("/socket").substr(4));
    TDebugCapture Capture;
    Run(TriesToFetch(Data) + "var w = new WebSocket('" + Socket
        + "'); w.onerror = w.onopen = function (e) { tried.socket = e.type; };"
          "var f = document.createElement('iframe'); f.src = '"
        + Data
        + "?frame'; document.body.appendChild(f);"
          "var form = document.createElement('form'); form.action = '"
        + Data
        + "'; form.method = 'get';"
          "form.innerHTML = '<input name=form value=sent>'; document.body.appendChild(form); form.submit();"
          "fetch('"
        + QString::fromStdString(Content.Url(Lessons + "index.html"))
        + "').then(function (r) {"
          "  tried.server = r.status; });");
    // Five keys: fetch, xhr, image, socket and server. The frame and the form report nothing to
    // tried, so they are checked through the title, the request log and the captured log instead.
    ASSERT_TRUE(WaitUntil([&] { return Run("Object.keys(tried).length").toInt() == 5; }, TimeOutMs));
    EXPECT_EQ(Run("JSON.stringify([tried.fetch, tried.xhr, tried.image, tried.socket, tried.server])")
                  .toString()
                  .toStdString(),
              "[\"failed\",0,\"error\",\"error\",200]");
    ProcessEventsFor(500);
    EXPECT_EQ(Run("document.title").toString(), "Remote home") << "the form did not take the page away";
    EXPECT_TRUE(Other.Requests().empty()) << Other.Requests().front();
    EXPECT_TRUE(Capture.Contains("TContentGuard - refused " + Data.toStdString() + "?fetch"));
    EXPECT_TRUE(Capture.Contains("BeforeBrowse - refused, a trusted page leaves its content only by a link or go_url: "
                                 + Data.toStdString() + "?form=sent"));
}

TEST_F(RemoteContent, PopupOfTheLessonBecomesTheWebWindow)
{
    // A pop-up of the lesson's own server address becomes the web window, titled with its window
    // name.
    Click("window.open('" + QString::fromStdString(Content.Url(Lessons + "index.html")) + "', 'Mine')");
    ASSERT_TRUE(WaitUntil([&] { return !Recorder.Texts("ShowWeb").empty(); }, TimeOutMs));
    EXPECT_EQ(Recorder.Values("ShowWeb", "Title"), std::vector<std::string>{"Mine"});
}

// With remote content in force, the local copy of the lesson gets no App, while the program's
// edit.html does.
TEST_F(RemoteContent, LocalLessonsAreNotInForceButTheProgramsOwnPagesAre)
{
    Frame->Page()->load(
        QUrl::fromLocalFile(QString::fromStdString(Program.Folder() + "VemtoWebTest/Korean/index.html")));
    ASSERT_TRUE(WaitForTitle(*Frame->Page(), "Local lesson"));
    EXPECT_EQ(Run("typeof App").toString(), "undefined");

    Frame->Page()->load(QUrl::fromLocalFile(QString::fromStdString(Program.Folder() + "common/edit.html")));
    ASSERT_TRUE(WaitForTitle(*Frame->Page(), "Editor"));
    EXPECT_EQ(Run("App.version()").toString(), "1.9");
    // The program's own pages reach the content server in force, and no other.
    Run("fetch('" + QString::fromStdString(Other.Url("/data.txt"))
        + "').catch(function () {});"
          "fetch('"
        + QString::fromStdString(Content.Url(Lessons + "index.html")) + "').catch(function () {})");
    EXPECT_TRUE(WaitUntil([&] { return Content.WasRequested(Lessons + "index.html"); }, TimeOutMs));
    // Gives the fetch to the other server time to arrive, if it were going to, before checking
    // that it never did.
    ProcessEventsFor(300);
    EXPECT_FALSE(Other.WasRequested("/data.txt"));
}

TEST_F(RemoteContent, LeavingTheServerLeavesAppBehind)
{
    // Leaving the content server takes App away, so the forgeries on the foreign page are all
    // refused.
    Run("location.href = '" + QString::fromStdString(Other.Url("/evil.html")) + "'");
    ASSERT_TRUE(WaitForTitle(*Frame->Page(), "Evil"));
    ExpectNothingReached(JsonObject(Run("JSON.stringify(forged)")));
    EXPECT_TRUE(Messages.Texts().empty());
}

struct TTrustCase {
    std::string Address; // "$" stands for the program folder as a file URL
    bool Trusted;
};

// An address starting with "$" becomes a file URL of the folder plus the rest; any other address
// is parsed as it stands. For example, "$lesson.html" gives the file URL of the folder followed by
// lesson.html.
QUrl CaseUrl(const std::string &AAddress, const std::string &AFolder)
{
    if (!AAddress.empty() && AAddress.front() == '$')
        return QUrl::fromLocalFile(QString::fromStdString(AFolder + AAddress.substr(1)));
    return QUrl(QString::fromStdString(AAddress));
}

void ExpectTrust(const std::vector<TTrustCase> &ACases, const std::string &AFolder)
{
    for (const TTrustCase &Case : ACases)
        EXPECT_EQ(IsTrustedPage(CaseUrl(Case.Address, AFolder)), Case.Trusted) << Case.Address;
}

// The table accepts folder files with a query and fragment, missing files, and links that resolve
// inside the folder. It rejects links that point out, paths that climb out, other schemes and the
// empty address.
TEST(PageTrust, LocalContentTrustsTheProgramFolderOnly)
{
    TWebTestProgram Program(TWebTestProgram::DefaultArguments(), {{"lesson.html", ""}, {"inside.html", ""}});
    // A link inside the folder whose target is a file outside it.
    ASSERT_TRUE(QFile::link("/etc/hostname", QString::fromStdString(Program.Folder() + "link-out.html")));
    ASSERT_TRUE(QFile::link(QString::fromStdString(Program.Folder() + "inside.html"),
                            QString::fromStdString(Program.Folder() + "link-in.html")));
    ExpectTrust({{"$lesson.html", true},
                 {"$lesson.html?gcodes=a&user_id=b#top", true},
                 {"$VemtoWebTest/Select/missing.html", true},
                 {"$common/edit.html", true},
                 {"$link-in.html", true},
                 {"$link-out.html", false},
                 {"$../elsewhere.html", false},
                 {"file:///etc/hostname", false},
                 {"http://127.0.0.1:8080/lesson.html", false},
                 {"about:blank", false},
                 {"data:text/html,<p>x</p>", false},
                 {"", false}},
                Program.Folder());
}

TEST(PageTrust, RemoteContentTrustsItsServerAndTheProgramsOwnPages)
{
    TWebTestProgram Program({"VemtoWebTest", "Korea", "Korean"},
                            {{"VemtoCode.ini", "[Servers]\nKorea=http://content.example/\n"}});
    // The server is matched on scheme, host in any case, and port, where the default port 80
    // equals an explicit :80. Among folder pages, only the listed program pages pass. The table
    // accepts one folder level under simulation but not two.
    ExpectTrust({{"http://content.example/contents/coding/html/VemtoWebTest/Korean/index.html", true},
                 {"HTTP://Content.Example:80/contents/x.html", true},
                 {"http://content.example/login/ex_login_result.asp", true},
                 {"http://content.example:8080/contents/x.html", false},
                 {"https://content.example/contents/x.html", false},
                 {"http://content.example.evil.test/contents/x.html", false},
                 {"http://evil.test/?http://content.example/", false},
                 {"$common/edit.html", true},
                 {"$ImageEditor/index.html", true},
                 {"$VemtoBlock/VemtoBlock.html", true},
                 {"$common/simulation/Leds/index.html", true},
                 {"$common/simulation/a/b/index.html", false},
                 {"$common/page.html", false},
                 {"$VemtoWebTest/Korean/index.html", false}},
                Program.Folder());
    const QUrl Lesson("http://content.example/contents/x.html");
    // A lesson is trusted as a caller only when the given origin is the content server's. An empty
    // or other origin, or a foreign page naming itself, is refused.
    EXPECT_TRUE(IsTrustedCaller(Lesson, QUrl("http://content.example/")));
    EXPECT_FALSE(IsTrustedCaller(Lesson, QUrl("http://127.0.0.1:8080/")));
    EXPECT_FALSE(IsTrustedCaller(Lesson, QUrl()));
    EXPECT_FALSE(IsTrustedCaller(QUrl("http://evil.test/"), QUrl("http://evil.test/")));
}

} // namespace
