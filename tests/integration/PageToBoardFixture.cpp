/*
 * Sets up a main window whose web page drives a simulated board, and gives tests helpers that run
 * page script, read the terminal and wait on both. SetUp saves the listed environment variables,
 * country and language, points the temporary and data folders at fresh folders, and swaps the box
 * and shell-open handlers for ones that do nothing. It then starts the simulator with the test's
 * flash files, shows the window and waits for its page. TearDown closes the serial link and undoes
 * those steps. Page underlies the other helpers: ConnectFromPage, RebootFromPage and ExpectAlive
 * send App.run_cmd calls through it, then poll the serial link or the terminal memo.
 */
#include "PageToBoardFixture.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPlainTextEdit>
#include <QWebEnginePage>

#include "board/Serial.h"
#include "common/Wait.h"
#include "core/Core.h"
#include "core/Globals.h"
#include "web/WebPage.h"
#include "web/frWeb.h"

namespace {

// Each name's value is stored in FOldEnvironment before SetUp overrides it, and TearDown writes it
// back.
const char *const Environment[] = {"TMPDIR", "XDG_DATA_HOME", "VEMTO_PROGRAM_DIR"};

} // namespace

void PageToBoardFixture::SetUp()
{
    // Both temporary folders must exist before their paths are put into the environment below.
    ASSERT_TRUE(FTemp.isValid());
    ASSERT_TRUE(FData.isValid());
    // Saved before any qputenv, so the values written back are the ones from before the test.
    for (const char *Name : Environment)
        FOldEnvironment[Name] = qgetenv(Name);
    FOldCountry = GetCountry();
    FOldLanguage = GetLanguage();
    qputenv("TMPDIR", FTemp.path().toUtf8());
    qputenv("XDG_DATA_HOME", FData.path().toUtf8());
    qputenv("VEMTO_PROGRAM_DIR", VEMTO_PROGRAM_DIR "/");
    // Boxes and helper programs would wait for a person or start programs of the machine.
    TMainBoxes::SetBoxHandler([](const TMainBoxes::TBox &) { return false; });
    // The handler that SetShellOpenHandler answers is kept so that TearDown can put it back.
    FOldShellOpen =
        SetShellOpenHandler([](const std::string &, const std::vector<std::string> &, const std::string &) {});

    TBoardSimulator::TOptions Options;
    // BoardFiles is virtual, so a derived fixture chooses the flash contents before the simulator
    // starts; the base gives an empty flash.
    Options.FlashFiles = BoardFiles();
    FBoard = std::make_unique<TBoardSimulator>(Options);
    ASSERT_TRUE(FBoard->Start()) << FBoard->ErrorText();

    FWindow = std::make_unique<TfmMainOfVemtoCode>();
    FWindow->show();
    // Tests call App functions through Page right after SetUp, so the page must be loaded and App
    // ready first.
    WaitForPage();
}

void PageToBoardFixture::TearDown()
{
    // Undoes SetUp in reverse: link, window and board first, then the global handlers, board
    // settings, country and environment.
    TSerial::Obj().Close();
    FWindow.reset();
    FBoard.reset();
    TCore::Obj().View().SetActive(true);
    SetShellOpenHandler(FOldShellOpen);
    TMainBoxes::SetBoxHandler({});
    // Kiva and an empty version are the same values RebootFromPage sets before a reboot.
    SetBoardType("Kiva");
    SetBoardVersion("");
    SetCountry(FOldCountry, FOldLanguage);
    for (const auto &[Name, Value] : FOldEnvironment)
        qputenv(Name.c_str(), Value);
}

QVariant PageToBoardFixture::Page(const QString &AScript)
{
    // The answer may come after a time-out, so what it fills outlives this call.
    struct TState {
        bool Done = false;
        QVariant Value;
    };
    auto State = std::make_shared<TState>();
    // runJavaScript answers later through the callback; the callback holds its own shared pointer
    // to State, so an answer that arrives after a time-out still writes to live memory.
    FWindow->frWeb().Page()->runJavaScript(AScript, [State](const QVariant &AValue) {
        State->Value = AValue;
        State->Done = true;
    });
    // The result of WaitUntil is ignored; on a time-out, Value is still the default invalid
    // QVariant.
    WaitUntil([State] { return State->Done; }, TimeOutMs);
    return State->Value;
}

void PageToBoardFixture::ConnectFromPage()
{
    // JsString makes the port name a literal, and the page itself splits it on '/' and joins it
    // with one backslash: a port /dev/pts/3 is sent as \dev\pts\3.
    Page("App.run_cmd('Code=VemtoCodeConnect/Port=' + " + JsString(FBoard->PortName()) + ".split('/').join('\\\\'))");
    ASSERT_TRUE(WaitUntil([] { return TSerial::Obj().Connected(); }, TimeOutMs)) << TSerial::Obj().LastError();
    EXPECT_EQ(TSerial::Obj().Port(), FBoard->PortName());
}

void PageToBoardFixture::RebootFromPage()
{
    // With the type and version first set to other values, the version wait below succeeds only
    // once the reboot's banner has been read.
    SetBoardType("Kiva");
    SetBoardVersion("");
    Page("App.run_cmd('Code=VemtoCodeReboot')");
    // The banner the board printed when it was connected may come late; the restart's own
    // prompt follows the reset line.
    ASSERT_TRUE(WaitUntil(
        [this] {
            const std::string Text = TerminalText();
            // Looking for '>>>' only after SW_CPU_RESET skips any prompt printed before the
            // reboot.
            const auto Reset = Text.find("SW_CPU_RESET");
            return Reset != std::string::npos && Text.find(">>>", Reset) != std::string::npos;
        },
        TimeOutMs))
        << TerminalText();
    // The version is taken from the banner, which may be read after the prompt shows.
    ASSERT_TRUE(WaitUntil([] { return GetBoardVersion() == "v1.9.4"; }, TimeOutMs)) << TerminalText();
    EXPECT_EQ(GetBoardType(), "Toru");
    // Waits again, so that the next step finds the page loaded and App ready.
    WaitForPage();
}

void PageToBoardFixture::WaitForPage()
{
    ASSERT_TRUE(WaitUntil(
        [this] {
            // Page is called only once a local file page exists; the script answers false until
            // the document is complete, and 'function' only once App.run_code is defined.
            return FWindow->frWeb().Page() != nullptr && FWindow->frWeb().Page()->url().isLocalFile()
                   && Page("document.readyState === 'complete' && typeof App.run_code").toString() == "function";
        },
        TimeOutMs))
        << "the page did not load: " << FWindow->frWeb().CurrentURL();
}

void PageToBoardFixture::ExpectAlive(const std::string &AMarker)
{
    // Typed as a line, which queues behind what was sent before instead of stopping it, and
    // printed from two halves, so that its echo is not taken for its output; the cut never falls
    // inside a UTF-8 character.
    size_t Cut = AMarker.size() / 2;
    // Steps Cut back over UTF-8 continuation bytes (10xxxxxx); for 'alive 1', seven ASCII bytes,
    // Cut stays 3 and the halves are 'ali' and 've 1'.
    while (Cut > 0 && (static_cast<unsigned char>(AMarker[Cut]) & 0xC0) == 0x80)
        --Cut;
    // The echo of the typed line shows the two halves separated by quotes, so the whole marker
    // appears only in the printed output.
    const std::string Line = "print('" + AMarker.substr(0, Cut) + "' + '" + AMarker.substr(Cut) + "')";
    // Code=Input sends Line as typed terminal input, not as a program run.
    Page("App.run_cmd(" + JsString("Code=Input/Text=" + Line) + ")");
    EXPECT_TRUE(WaitForTerminal(AMarker)) << TerminalText();
}

std::string PageToBoardFixture::TerminalText() const
{
    // Without the Memo child the text is empty, so waits on it time out instead of crashing.
    const auto *Memo = FWindow->frTerminal().findChild<QPlainTextEdit *>("Memo");
    return Memo ? Memo->toPlainText().toStdString() : std::string();
}

bool PageToBoardFixture::WaitForTerminal(const std::string &AText, int ATimeOutMs)
{
    return WaitUntil([&] { return TerminalText().find(AText) != std::string::npos; }, ATimeOutMs);
}

std::string PageToBoardFixture::LibraryFile(const std::string &AName)
{
    QFile File(QString::fromStdString(VEMTO_PROGRAM_DIR "/common/py/Toru/v1.9.4/" + AName));
    // A file that cannot be opened reads as <missing>, not as empty, so it never matches an empty
    // board file.
    return File.open(QIODevice::ReadOnly) ? File.readAll().toStdString() : std::string("<missing>");
}

QString PageToBoardFixture::JsString(const std::string &AText)
{
    // Wraps AText in a one-element JSON array and cuts off the brackets, which leaves a
    // double-quoted, escaped string literal; for a'b the array is ["a'b"] and the answer is "a'b".
    const QByteArray Array = QJsonDocument(QJsonArray{QString::fromStdString(AText)}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(Array.mid(1).chopped(1));
}
