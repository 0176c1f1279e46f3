/*
 * Runs each main-window test against a fresh window in its own temporary and data folders. Boxes
 * the window would show and outside programs it would start are recorded instead of shown or run.
 * The board-command clock reads the fixture's Now, and the link can be joined to the pty's board
 * end. SetUp must build the window only after the environment and handlers are in place, and
 * TearDown undoes them in reverse.
 */
#include "MainWindowFixture.h"

#include "board/Serial.h"
#include "common/Wait.h"
#include "core/Core.h"

void TMainWindowFixture::SetUp()
{
    ASSERT_TRUE(FTemp.isValid());
    ASSERT_TRUE(FData.isValid());
    // The environment is set before the window is built below, so the window's temporary and data
    // folders are this test's and not the user's.
    qputenv("TMPDIR", FTemp.path().toUtf8());
    qputenv("XDG_DATA_HOME", FData.path().toUtf8());
    qputenv("VEMTO_PROGRAM_DIR", VEMTO_PROGRAM_DIR);
    // Each box is recorded and answered with Answer, so a test can refuse a confirmation by
    // setting it to false beforehand.
    TMainBoxes::SetBoxHandler([this](const TMainBoxes::TBox &ABox) {
        Boxes.push_back(ABox);
        return Answer;
    });
    // The previous handler is kept so TearDown can put it back; recorded calls start nothing.
    FOldShellOpen = SetShellOpenHandler(
        [this](const std::string &AFileName, const std::vector<std::string> &AArguments, const std::string &) {
            ShellCalls.push_back({AFileName, AArguments});
        });
    FWindow = std::make_unique<TfmMainOfVemtoCode>();
    FWindow->BoardCommands().SetTickSource([this] { return Now; });
}

void TMainWindowFixture::TearDown()
{
    // The link is closed while the window still exists, then the hub view is made active again for
    // the next test.
    TSerial::Obj().Close();
    FWindow.reset();
    TCore::Obj().View().SetActive(true);
    SetShellOpenHandler(FOldShellOpen);
    TMainBoxes::SetBoxHandler({});
}

void TMainWindowFixture::Connect()
{
    Pty.SetEcho(true);
    TSerial::Obj().Connect("/connect " + Pty.Name());
    ASSERT_TRUE(TSerial::Obj().Connected()) << TSerial::Obj().LastError();
}

std::string TMainWindowFixture::Settle()
{
    // The counter makes each marker unique, so a marker from an earlier Settle in the same test
    // cannot end the wait early.
    const std::string Marker = "settled_" + std::to_string(++FMarker);
    TSerial::Obj().WriteLn(Marker);
    EXPECT_TRUE(WaitUntil([&] { return Pty.Received().find(Marker) != std::string::npos; }, 10000)) << Pty.Received();
    // The reference is taken only after the wait, once the marker is known to be there; the text
    // before it is returned.
    const std::string &Received = Pty.Received();
    return Received.substr(0, Received.find(Marker));
}

TJsonData TMainWindowFixture::Message(const std::string &ACode,
                                      const std::vector<std::pair<std::string, std::string>> &AMembers)
{
    // Every member is stored as a string, so tests that need a number add it with SetIntegers
    // afterwards.
    TJsonData Result;
    Result.SetValues("Code", ACode);
    for (const auto &[Name, Value] : AMembers)
        Result.SetValues(Name, Value);
    return Result;
}
