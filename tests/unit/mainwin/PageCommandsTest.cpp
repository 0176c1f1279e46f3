/*
 * Drives the main window's page and board commands by handing their rp_ handlers message records,
 * and checks what follows: the help page loaded, boxes recorded, helper programs asked for,
 * datagrams received, the title shown. Several tests take over a hook for their span and restore
 * it before ending: the box handler, the tick source, the serial answer wait. Bridge tests feed
 * raw payloads and follow them through the hub to a probe observer or to the window's parts,
 * relying on the hub keeping the order of arrival.
 */
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <thread>

#include "MainWindowFixture.h"
#include "board/Serial.h"
#include "board/VemtoBoard.h"
#include "common/DebugCapture.h"
#include "common/HubRecorder.h"
#include "common/Wait.h"
#include "core/Core.h"
#include "core/Disk.h"
#include "core/Globals.h"
#include "core/JavaScript.h"
#include "support/NamedShareMemory.h"
#include "terminal/frTerminal.h"
#include "web/Classova.h"
#include "web/PageWatchdog.h"
#include "web/WebPage.h"
#include "web/frWeb.h"

namespace {

bool EndsWith(const std::string &AText, const std::string &AEnd)
{
    // The size check comes first so the subtraction cannot wrap; for example a URL ending in
    // "/connect_English.html" ends with "connect_English.html".
    return AText.size() >= AEnd.size() && AText.compare(AText.size() - AEnd.size(), AEnd.size(), AEnd) == 0;
}

std::string ReadFile(const std::string &AFileName)
{
    QFile File(QString::fromStdString(AFileName));
    // An unreadable or absent file reads as "<missing>", so a test can expect absence with the
    // same EXPECT_EQ it uses for content.
    return File.open(QIODevice::ReadOnly) ? File.readAll().toStdString() : std::string("<missing>");
}

// Without a port and without an attached board the connection help page of the language is
// shown: Korean for Korean, English for every other language.
struct TConnectPageCase {
    const char *Language;
    const char *Page;
};

// GoogleTest uses this to print a case's parameter, so a failing case is told by its language
// alone.
void PrintTo(const TConnectPageCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Language;
}

class ConnectHelp : public TMainWindowFixture, public ::testing::WithParamInterface<TConnectPageCase>
{};

TEST_P(ConnectHelp, ShowsTheLanguagesPage)
{
    // A real board on this machine would be found and connected, and the help page would never
    // load.
    ASSERT_EQ(TVemtoBoard::Obj().GetPort(), "") << "a board is attached to this machine";
    // Only the language changes; the country stays as it was.
    SetCountry(GetCountry(), GetParam().Language);
    TJsonData Record = Message("VemtoCodeConnect", {{"Port", ""}});
    // The recorder is made before the call so it catches any ConnectFailed the attempt sends.
    THubRecorder Recorder;
    // Ports of this machine where no board answers (a built-in serial port) are no board.
    TSerial::SetAnswerWait(TSerial::AnswerTimeOut);
    Window().BoardCommands().rp_VemtoCodeConnect(Record);
    // The wait goes back to zero so later tests are not slowed by silent ports.
    TSerial::SetAnswerWait(0);
    EXPECT_TRUE(EndsWith(Window().frWeb().CurrentURL(), GetParam().Page)) << Window().frWeb().CurrentURL();
    EXPECT_FALSE(TSerial::Obj().Connected());
    // The virtual board is no board to find: it is neither tried nor named.
    ProcessEventsFor(100);
    for (const std::string &Reason : Recorder.Values("ConnectFailed", "Reason"))
        EXPECT_EQ(Reason.find("virtual"), std::string::npos) << Reason;
}

// Japanese stands for a language with no page of its own, which falls back to the English one.
INSTANTIATE_TEST_SUITE_P(Languages, ConnectHelp,
                         ::testing::Values(TConnectPageCase{"Korean", "connect_Korean.html"},
                                           TConnectPageCase{"English", "connect_English.html"},
                                           TConnectPageCase{"Japanese", "connect_English.html"}));

TEST_F(TMainWindowFixture, ConnectWithPortOpensIt)
{
    TJsonData Record = Message("VemtoCodeConnect", {{"Port", Pty.Name()}});
    Window().BoardCommands().rp_VemtoCodeConnect(Record);
    // With a port named, the link opens straight away and no help page is loaded, so the URL stays
    // empty.
    EXPECT_TRUE(TSerial::Obj().Connected()) << TSerial::Obj().LastError();
    EXPECT_EQ(TSerial::Obj().Port(), Pty.Name());
    EXPECT_EQ(Window().frWeb().CurrentURL(), "");
}

// The outside helper programs start from the program folder with the message's parameters.
TEST_F(TMainWindowFixture, HelpSavesWhatThereIsAndCallsTheHelper)
{
    const struct {
        const char *Question;
        const char *Terminal;
        const char *Editor;
    } Cases[] = {{"why {div} how?", "Traceback\r\nNameError", "print(1)"}, {"  ", "", " \r\n"}};
    for (const auto &Case : Cases) {
        // Recorded calls and terminal text pile up across cases, so both are cleared first.
        ShellCalls.clear();
        Window().frTerminal().Clear();
        Window().frTerminal().AppendOutput(Case.Terminal);
        ASSERT_TRUE(TNamedShareMemory::Write("editor.text", Case.Editor));
        TJsonData Record = Message("Help", {{"question", Case.Question}, {"screen_shot", "a b.png"}});
        Window().PageCommands().rp_Help(Record);
        ASSERT_EQ(ShellCalls.size(), 1u);
        EXPECT_EQ(ShellCalls[0].FileName, GetExecPath() + "call_student");
        const std::vector<std::string> &Arguments = ShellCalls[0].Arguments;
        ASSERT_EQ(Arguments.size(), 2u);
        // rfind at position zero checks "-id=" as a prefix; the rest is the Id.
        ASSERT_EQ(Arguments[0].rfind("-id=", 0), 0u) << Arguments[0];
        const std::string Id = Arguments[0].substr(4);
        // The Id names the three saved files in the temporary folder.
        EXPECT_EQ(Id.size(), 64u);
        EXPECT_EQ(Id.find_first_not_of("abcdefghijzlmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890"),
                  std::string::npos);
        EXPECT_EQ(Arguments[1], "-screen_shot=a b.png");
        const std::string Base = GetTempFolder() + Id;
        // Only the whitespace-only question counts as no question here.
        const bool HasQuestion = std::string(Case.Question) != "  ";
        // The braces of "{div}" are saved as a slash: "why {div} how?" becomes "why / how?".
        EXPECT_EQ(ReadFile(Base + ".question"), HasQuestion ? "why / how?" : "<missing>");
        EXPECT_EQ(FileExists(Base + ".terminal"), HasQuestion);
        if (HasQuestion) {
            EXPECT_NE(ReadFile(Base + ".terminal").find("NameError"), std::string::npos);
        }
        EXPECT_EQ(ReadFile(Base + ".editor"), HasQuestion ? "print(1)" : "<missing>");
        for (const char *Ending : {".question", ".terminal", ".editor"}) {
            if (HasQuestion) {
                // Each saved file may be read and written by its owner alone.
                EXPECT_EQ(QFile::permissions(QString::fromStdString(Base + Ending)),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                              | QFileDevice::WriteUser)
                    << Ending;
            }
        }
    }
}

TEST_F(TMainWindowFixture, ProgramsAndFoldersOpenFromTheProgramFolder)
{
    TJsonData Download = Message("Download", {{"url", "http://example.org/a b.zip"}});
    Window().PageCommands().rp_Download(Download);
    TJsonData Folder = Message("OpenDriverFolder");
    Window().PageCommands().rp_OpenDriverFolder(Folder);
    ASSERT_EQ(ShellCalls.size(), 2u);
    EXPECT_EQ(ShellCalls[0].FileName, GetExecPath() + "Downloader");
    // The space in the URL reaches the downloader encoded as %20.
    EXPECT_EQ(ShellCalls[0].Arguments, std::vector<std::string>{"http://example.org/a%20b.zip"});
    EXPECT_EQ(ShellCalls[1].FileName, GetExecPath() + "driver");
    EXPECT_TRUE(ShellCalls[1].Arguments.empty());
}

TEST_F(TMainWindowFixture, InstallDriverSaysItIsBuiltInAndRemembers)
{
    // The data folder is new, so no driver is recorded as installed before the call.
    ASSERT_FALSE(TCore::Obj().Option().IsDriverInstalled());
    TJsonData Record = Message("InstallDriver");
    Window().PageCommands().rp_InstallDriver(Record);
    ASSERT_EQ(Boxes.size(), 1u);
    // A plain information box, so the fixture's Answer plays no part.
    EXPECT_FALSE(Boxes[0].Confirmation);
    EXPECT_NE(Boxes[0].Text.find("built into"), std::string::npos);
    EXPECT_TRUE(TCore::Obj().Option().IsDriverInstalled());
}

TEST_F(TMainWindowFixture, LogoutForgetsTheLoginAndShowsTheLoginPage)
{
    // A login result is set first so that there is a login for Logout to forget.
    TClassova::Obj().SetLoginResult("OK\r\nstudent7\r\n3\r\nA1");
    TJsonData Record = Message("Logout");
    Window().PageCommands().rp_Logout(Record);
    EXPECT_FALSE(TClassova::Obj().IsLogined());
    ASSERT_EQ(Boxes.size(), 1u);
    // A non-empty expected text keeps the comparison from passing with both sides empty.
    EXPECT_NE(GetLanguageString("Logout"), "");
    EXPECT_EQ(Boxes[0].Text, GetLanguageString("Logout"));
    // A separate frame built with GoLogin gives the login URL to expect.
    TfrWeb Login;
    Login.GoLogin();
    EXPECT_EQ(Window().frWeb().CurrentURL(), Login.CurrentURL());
}

// The program's messages carry their text in Msg, a board's message event in Value.
TEST_F(TMainWindowFixture, SystemMessageShowsItsText)
{
    TJsonData Record = Message("SystemMessage", {{"Msg", "Board ready"}});
    Window().PageCommands().rp_SystemMessage(Record);
    TJsonData Event = Message("SystemMessage", {{"Value", "물을 주세요"}});
    Window().PageCommands().rp_SystemMessage(Event);
    ASSERT_EQ(Boxes.size(), 2u);
    EXPECT_EQ(Boxes[0].Text, "Board ready");
    // A program message carries no position of its own.
    EXPECT_FALSE(Boxes[0].HasPosition);
    EXPECT_EQ(Boxes[1].Text, "물을 주세요");
}

// A board printing message events in a loop: one notice, never modal, showing the latest text
// as text, while the window's buttons stay in reach.
TEST_F(TMainWindowFixture, BoardMessagesInALoopKeepOneNoticeAndHoldNothingUp)
{
    // Clearing the handler lets real boxes appear; the previous one is returned here and put back
    // at the end.
    const TMainBoxes::TBoxHandler Recorder = TMainBoxes::SetBoxHandler({});
    for (int Count = 1; Count <= 40; ++Count) {
        TJsonData Event = Message("SystemMessage", {{"Value", "<b>water</b> " + std::to_string(Count)}});
        Window().PageCommands().rp_SystemMessage(Event);
        ProcessEventsFor(5);
    }
    std::vector<QMessageBox *> Notices;
    for (QWidget *Widget : QApplication::topLevelWidgets())
        if (auto *Box = qobject_cast<QMessageBox *>(Widget); Box && Box->isVisible())
            Notices.push_back(Box);
    ASSERT_EQ(Notices.size(), 1u);
    EXPECT_EQ(Notices[0]->windowModality(), Qt::NonModal);
    EXPECT_EQ(Notices[0]->textFormat(), Qt::PlainText);
    // The markup arrives as literal characters, and the single notice holds the fortieth text.
    EXPECT_EQ(Notices[0]->text(), "<b>water</b> 40");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    Notices[0]->close();
    // After closing, the notice must go from the top-level widgets, so no box outlives the test.
    EXPECT_TRUE(WaitUntil([] {
        for (QWidget *Widget : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox *>(Widget))
                return false;
        return true;
    }));
    TMainBoxes::SetBoxHandler(Recorder);
}

// Messages that arrive while a box is open (its event loop delivers them) wait for it to close
// instead of stacking boxes; a repeated text waits once and a confirmation meanwhile is refused.
TEST_F(TMainWindowFixture, BoxesNeverNest)
{
    int Depth = 0;
    int Deepest = 0;
    std::vector<std::string> Shown;
    // Depth rises on entering the handler and falls on leaving, so Deepest above one would mean a
    // box opened inside another.
    const auto Previous = TMainBoxes::SetBoxHandler([&](const TMainBoxes::TBox &ABox) {
        Deepest = std::max(Deepest, ++Depth);
        Shown.push_back(ABox.Text);
        if (ABox.Text == "first") {
            // While "first" is open, two identical and one other message arrive, then a format
            // request on a connected board; "second" must be shown once, and the format's
            // confirmation refused.
            for (const char *Text : {"second", "second", "third"})
                TMainBoxes::ShowInformation(Text);
            Connect();
            TJsonData Format = Message("VemtoCodeFormat");
            Window().BoardCommands().rp_VemtoCodeFormat(Format);
        }
        --Depth;
        return true;
    });
    TMainBoxes::ShowInformation("first");
    // The handler goes back before the checks, so a failed check cannot leave this one installed.
    TMainBoxes::SetBoxHandler(Previous);
    EXPECT_EQ(Deepest, 1);
    EXPECT_EQ(Shown, (std::vector<std::string>{"first", "second", "third"}));
    // Nothing the board end received contains mkfs, so the refused format sent no command.
    EXPECT_EQ(Settle().find("mkfs"), std::string::npos);
}

// A lesson page whose script never ends is stopped: the student is told, in a notice that holds
// nothing up, and is taken to the home page.
TEST_F(TMainWindowFixture, ALessonPageThatNeverEndsIsStoppedAndHomeIsShown)
{
    // The window is shown so its frame loads the home page, whose local URL is kept to compare
    // with later.
    Window().show();
    ASSERT_TRUE(WaitUntil([&] { return Window().frWeb().Page() && Window().frWeb().Page()->url().isLocalFile(); }));
    const QUrl Home = Window().frWeb().Page()->url();
    ASSERT_TRUE(WaitUntil([&] { return !Window().frWeb().Page()->isLoading(); }));
    // The hang limit drops to one second; the loop starts 100 ms after loading, so the title is
    // already set when the script stops answering.
    Window().frWeb().Page()->Watchdog().SetHangTimeOutMs(1000);
    // Home is passed as the base URL of the looping page.
    Window().frWeb().Page()->setHtml(
        "<title>Loop</title><script>setTimeout(function () { while (true) {} }, 100)</script>", Home);
    ASSERT_TRUE(WaitUntil([&] { return Window().frWeb().Page()->title() == "Loop"; }));
    ASSERT_TRUE(WaitUntil([&] { return !Boxes.empty(); }, 20000));
    EXPECT_NE(GetLanguageString("PageHungHome"), "");
    EXPECT_EQ(Boxes.back().Text, GetLanguageString("PageHungHome"));
    EXPECT_TRUE(WaitUntil(
        [&] {
            // Home has come back only when the URL matches, loading has finished and the looping
            // page's title is gone.
            return Window().frWeb().Page()->url() == Home && !Window().frWeb().Page()->isLoading()
                   && Window().frWeb().Page()->title() != "Loop";
        },
        20000));
    // The home page is a whole lesson page again, with the page functions.
    QVariant AppType;
    // runJavaScript answers asynchronously; the callback fills AppType, which stays invalid until
    // then.
    Window().frWeb().Page()->runJavaScript("typeof App + ' ' + App.version()",
                                           [&](const QVariant &AValue) { AppType = AValue; });
    EXPECT_TRUE(WaitUntil([&] { return AppType.isValid(); }));
    EXPECT_EQ(AppType.toString(), "object 1.9");
}

// Navigation messages lead the browser frame where its own builders would.
TEST_F(TMainWindowFixture, NavigationFollowsTheFramesAddresses)
{
    using TGo = std::function<void(TfrWeb &)>;
    const struct {
        const char *Code;
        std::vector<std::pair<std::string, std::string>> Members;
        TGo Go;
    } Cases[] = {{"GoHome", {}, [](TfrWeb &AWeb) { AWeb.GoHome(); }},
                 {"GoLevel", {{"Level", "3"}}, [](TfrWeb &AWeb) { AWeb.GoLevel("3"); }},
                 {"LoadURL", {{"URL", "lesson/a.html"}}, [](TfrWeb &AWeb) { AWeb.GoURL("lesson/a.html"); }}};
    for (const auto &Case : Cases) {
        TfrWeb Expected;
        // A separate frame taken through its own builder gives the URL the message should lead to.
        Case.Go(Expected);
        TJsonData Record = Message(Case.Code, Case.Members);
        const std::string Handler = std::string("rp_") + Case.Code;
        // The handler is found by name through the meta-object, so rp_<Code> must be invokable;
        // invokeMethod returns false when no such method exists.
        ASSERT_TRUE(QMetaObject::invokeMethod(&Window().PageCommands(), Handler.c_str(), Qt::DirectConnection,
                                              Q_ARG(TJsonData &, Record)))
            << Handler;
        EXPECT_EQ(Window().frWeb().CurrentURL(), Expected.CurrentURL()) << Case.Code;
        // A non-empty expected URL keeps two empty URLs from passing as equal.
        EXPECT_FALSE(Expected.CurrentURL().empty()) << Case.Code;
    }
}

TEST_F(TMainWindowFixture, RefreshAndCountryNameTheBoard)
{
    TJsonData Refresh = Message("Refresh");
    Window().BoardCommands().rp_Refresh(Refresh);
    // Before any connection the title is the product name alone.
    EXPECT_EQ(Window().lbTitle().text().toStdString(), GetProductName());
    Connect();
    TJsonData Opened = Message("PortOpened");
    Window().BoardCommands().rp_PortOpened(Opened);
    EXPECT_EQ(Window().lbTitle().text().toStdString(), GetProductName() + " (" + Pty.Name() + ")");
    SetBoardType("Toru");
    SetBoardVersion("v1.9.4");
    // The title takes the board type and version at the moment of Refresh: setting Kiva and no
    // version afterwards leaves "Toru - v1.9.4" shown.
    Window().BoardCommands().rp_Refresh(Refresh);
    SetBoardType("Kiva");
    SetBoardVersion("");
    EXPECT_EQ(Window().lbTitle().text().toStdString(), GetProductName() + " (Toru - v1.9.4)");
    TJsonData Country = Message("SetCountry", {{"Country", "Korea"}, {"Language", "Korean"}});
    Window().rp_SetCountry(Country);
    EXPECT_EQ(GetLanguage(), "Korean");
    // The title shows the product's Korean name once the language is Korean.
    EXPECT_EQ(Window().windowTitle().toStdString(), "벰토코드 (Toru - v1.9.4)")
        << "the desktop's title is the window's own";
    EXPECT_EQ(Window().windowTitle(), Window().lbTitle().text());
    TfrWeb Login;
    Login.GoLogin();
    // A change of country also takes the frame to the login page.
    EXPECT_EQ(Window().frWeb().CurrentURL(), Login.CurrentURL());
}

TEST_F(TMainWindowFixture, UdpSendsTheTextToTheAddress)
{
    QUdpSocket Peer;
    // The peer listens on a free loopback port, and each text must arrive as its own datagram.
    ASSERT_TRUE(Peer.bind(QHostAddress::LocalHost, 0));
    for (const char *Text : {"first", "second"}) {
        TJsonData Record = Message("UDP", {{"Text", Text}, {"IP", "127.0.0.1"}});
        // The port is a number, so it is added with SetIntegers after Message.
        Record.SetIntegers("Port", Peer.localPort());
        Window().PageCommands().rp_UDP(Record);
        ASSERT_TRUE(WaitUntil([&] { return Peer.hasPendingDatagrams(); }));
        EXPECT_EQ(Peer.receiveDatagram().data().toStdString(), Text);
    }
}

// A page flooding the network gets UDPPerSecond datagrams through each second; the rest are
// dropped, said once, and the next second sends again.
TEST_F(TMainWindowFixture, UdpFromPagesIsLimitedInRate)
{
    QUdpSocket Peer;
    ASSERT_TRUE(Peer.bind(QHostAddress::LocalHost, 0));
    // The page commands read this clock, so time moves only when the test moves it.
    uint32_t Clock = 1000;
    Window().PageCommands().SetTickSource([&] { return Clock; });
    TDebugCapture Capture;
    const auto Send = [&](int ACount) {
        for (int Index = 0; Index < ACount; ++Index) {
            TJsonData Record = Message("UDP", {{"Text", "x"}, {"IP", "127.0.0.1"}});
            Record.SetIntegers("Port", Peer.localPort());
            Window().PageCommands().rp_UDP(Record);
        }
    };
    // After the expected count arrives, events run 200 ms more, so datagrams beyond the limit
    // would be counted too; with zero expected the wait ends at once.
    const auto Received = [&](int AExpected) {
        int Count = 0;
        WaitUntil([&] {
            while (Peer.hasPendingDatagrams()) {
                Peer.receiveDatagram();
                Count++;
            }
            return Count >= AExpected;
        });
        ProcessEventsFor(200);
        while (Peer.hasPendingDatagrams()) {
            Peer.receiveDatagram();
            Count++;
        }
        return Count;
    };
    // All 250 leave at the same tick, so only UDPPerSecond get through and the drop is logged
    // once.
    Send(250);
    EXPECT_EQ(Received(TMainPageCommands::UDPPerSecond), TMainPageCommands::UDPPerSecond);
    EXPECT_EQ(Capture.Count("rp_UDP - dropped, pages send at most 100 datagrams a second"), 1);
    // At 1999 the second that began at 1000 has not ended, so all five are dropped; at 2000 a new
    // second begins and all five pass.
    Clock += 999;
    Send(5);
    EXPECT_EQ(Received(0), 0);
    Clock += 1;
    Send(5);
    EXPECT_EQ(Received(5), 5);
    // The clock is handed back so later tests use the real one.
    Window().PageCommands().SetTickSource({});
}

// Datagrams go only where the settings allow (by default the local network and the content
// server); a page asking for anywhere else has its datagram dropped.
TEST_F(TMainWindowFixture, UdpGoesNowhereTheSettingsDoNotAllow)
{
    // A documentation-range address and a host name stand outside the allowed places; each is
    // refused and logged with its address.
    for (const char *Address : {"203.0.113.7", "example.net"}) {
        TDebugCapture Capture;
        TJsonData Record = Message("UDP", {{"Text", "leak"}, {"IP", Address}});
        Record.SetIntegers("Port", 9);
        Window().PageCommands().rp_UDP(Record);
        EXPECT_TRUE(Capture.Contains(std::string("rp_UDP - refused, not an address the settings allow: ") + Address));
    }
}

// Records what the hub delivered, so that bridge payloads can be followed onto it.
class THubProbe : public QObject
{
    Q_OBJECT
public:
    // The probe joins the hub when made and leaves when destroyed, so it receives only within its
    // test.
    THubProbe() { TCore::Obj().View().Add(this); }
    ~THubProbe() override { TCore::Obj().View().Remove(this); }
    // Q_INVOKABLE lets the hub find this handler by name for messages whose Code is ProbeEcho; it
    // keeps each Text.
    Q_INVOKABLE void rp_ProbeEcho(TJsonData &AJsonData) { Received.push_back(AJsonData.Values("Text")); }
    std::vector<std::string> Received;
};

TEST_F(TMainWindowFixture, BridgePayloadsReachTheHubUpToTheirZeroByte)
{
    THubProbe Probe;
    using namespace std::string_literals;
    // The s suffix keeps the zero bytes in the strings: the first payload delivers "one" and drops
    // what follows its zero byte.
    TfmMainOfVemtoCode::ReceiveBridgePayload("{\"Code\":\"ProbeEcho\",\"Text\":\"one\"}\0{\"Code\":\"ProbeEcho\"}"s);
    // A record cut off mid-member delivers nothing.
    TfmMainOfVemtoCode::ReceiveBridgePayload("{\"Code\":\"ProbeEcho\",\"Te\x01garbage"s);
    // A payload starting with its zero byte is empty, so the record behind it stays hidden.
    TfmMainOfVemtoCode::ReceiveBridgePayload("\0{\"Code\":\"ProbeEcho\",\"Text\":\"hidden\"}"s);
    // From another process: the same payload over the window's local socket. The hub keeps the
    // order, so once it arrives the payloads above have all been offered.
    bool Sent = false;
    // The send runs on its own thread while the main thread's wait keeps the window's event loop
    // turning to accept it; the tail after the zero byte is dropped.
    std::thread Sender([&] {
        Sent = TJavaScript::SendToServer(TJavaScript::ServerName(), "{\"Code\":\"ProbeEcho\",\"Text\":\"two\"}\0tail"s);
    });
    EXPECT_TRUE(WaitUntil([&] { return Probe.Received.size() >= 2; }));
    Sender.join();
    EXPECT_TRUE(Sent);
    // Exactly "one" and then "two" arrived, so the malformed and hidden payloads added nothing.
    EXPECT_EQ(Probe.Received, (std::vector<std::string>{"one", "two"}));
}

// The window's commands sit in its parts, each an observer of the hub of its own: bridge
// messages reach the window itself, its page commands and its board commands, in order.
TEST_F(TMainWindowFixture, BridgeMessagesReachEveryPartOfTheWindow)
{
    TfmMainOfVemtoCode::ReceiveBridgePayload(R"({"Code":"SetCountry","Country":"Korea","Language":"Korean"})");
    TfmMainOfVemtoCode::ReceiveBridgePayload(R"({"Code":"SystemMessage","Msg":"from a page"})");
    TfmMainOfVemtoCode::ReceiveBridgePayload(R"({"Code":"PortOpened"})");
    // PortOpened goes last and sets the boot tick to Now; since the hub keeps order, once it is
    // seen the two earlier messages have been handled.
    ASSERT_TRUE(WaitUntil([&] { return Window().BoardCommands().TickAfterBoot() == Now; }));
    EXPECT_EQ(Window().UserState().Country(), "Korea");
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, "from a page");
}

TEST_F(TMainWindowFixture, PageScriptBridgeDeliversToThisWindow)
{
    THubProbe Probe;
    // A page script's send reaches the probe through this window's hub.
    TJavaScript::SendString("{\"Code\":\"ProbeEcho\",\"Text\":\"page\"}");
    EXPECT_TRUE(WaitUntil([&] { return !Probe.Received.empty(); }));
    EXPECT_EQ(Probe.Received, std::vector<std::string>{"page"});
}

} // namespace

#include "PageCommandsTest.moc"
