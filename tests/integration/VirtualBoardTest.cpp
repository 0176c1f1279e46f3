#include "BoardLinkFixture.h"

#include <gmock/gmock.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkDatagram>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include <vector>

#include "common/HubRecorder.h"
#include "common/LinkOutput.h"
#include "common/Wait.h"
#include "core/Core.h"
#include "core/Disk.h"
#include "core/JsonData.h"
#include "core/View.h"
#include "virtualboard/VirtualBoard.h"

namespace {

std::string LibraryFile(const std::string &AName)
{
    QFile File(QString::fromStdString(VEMTO_SOURCE_DIR "/content/common/py/Toru/v1.9.4/" + AName));
    return File.open(QIODevice::ReadOnly) ? File.readAll().toStdString() : std::string();
}

// Records the page calls and connection news that reach the hub.
class THubListener : public QObject
{
    Q_OBJECT

public:
    THubListener() { TCore::Obj().View().Add(this); }
    ~THubListener() override { TCore::Obj().View().Remove(this); }

    Q_INVOKABLE void rp_BoardCall(TJsonData &AJsonData)
    {
        FCalls.push_back(AJsonData.Values("Function") + AJsonData.Values("Arguments"));
    }

    std::vector<std::string> FCalls;
};

// The virtual board with the link connected to it as to a real board; its files are kept in a
// folder of the test's own.
class VirtualBoardTest : public BoardLinkFixture
{
protected:
    void SetUp() override
    {
        BoardLinkFixture::SetUp();
        ASSERT_TRUE(FFolder.isValid());
        TVirtualBoard::Obj().SetFilesFolder(FFolder.path().toStdString() + "/");
        // Connected means the board answered at its prompt, as with a real board.
        TSerial::SetAnswerWait(TSerial::AnswerTimeOut);
    }

    void TearDown() override
    {
        TSerial::SetAnswerWait(0);
        BoardLinkFixture::TearDown();
        TVirtualBoard::Obj().SetFilesFolder({});
    }

    void StartVirtual(const std::map<std::string, std::string> &AFiles = {})
    {
        for (const auto &[Name, Text] : AFiles) {
            QFile File(FFolder.filePath(QString::fromStdString(Name)));
            ASSERT_TRUE(File.open(QIODevice::WriteOnly));
            File.write(Text.data(), static_cast<qint64>(Text.size()));
        }
        TSerial::Obj().Connect("/connect virtual");
        ASSERT_TRUE(TSerial::Obj().Connected()) << TSerial::Obj().LastError();
        FSession = std::make_unique<TBoardSession>([this](const std::string &AText) { FOutput += AText; });
    }

    std::string KeptFile(const std::string &AName) const
    {
        QFile File(FFolder.filePath(QString::fromStdString(AName)));
        return File.open(QIODevice::ReadOnly) ? File.readAll().toStdString() : "<missing>";
    }

    // Waits until the running program has printed AText.
    bool Printed(const std::string &AText)
    {
        return WaitUntil(
            [&] {
                FSession->Poll();
                return FOutput.find(AText) != std::string::npos;
            },
            CommandTimeOutMs);
    }

    QTemporaryDir FFolder;
};

// The same programs in every way the link sends them: typed at the prompt, through the raw
// REPL, and through raw-paste, which the virtual board offers.
class VirtualBoardModeTest : public VirtualBoardTest, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        VirtualBoardTest::SetUp();
        SetFastTransfer(GetParam());
    }
};

} // namespace

TEST_P(VirtualBoardModeTest, RunsProgramsAsTheBoardDoes)
{
    StartVirtual();
    struct {
        const char *Source;
        const char *Output;
    } const Cases[] = {
        {"for i in range(2):\n    print('n', i)\n", "n 0\nn 1\n"},
        {"name = '보드'\nprint('안녕, ' + name, len(name))\n", "안녕, 보드 2\n"},
        {"import time\nt = time.ticks_ms()\ntime.sleep(0.2)\nprint(time.ticks_diff(time.ticks_ms(), t) >= 200)\n",
         "True\n"},
        {"import machine\nprint(machine.Pin(2, machine.Pin.OUT).value())\n", "0\n"},
    };
    for (const auto &Case : Cases) {
        FSession->RunCode(Case.Source);
        EXPECT_EQ(Finish(), Case.Output) << Case.Source;
    }
    FSession->RunCode("raise ValueError('bad')\n");
    EXPECT_NE(Finish(TBoardSession::srBoardError).find("ValueError: bad\n"), std::string::npos);
}

// Long Korean output leaves the VM in pieces that cut characters; each arrives whole.
TEST_F(VirtualBoardTest, LongKoreanOutputArrivesWithEveryCharacterWhole)
{
    StartVirtual();
    FSession->RunCode("for i in range(200):\n    print('줄' * 101)\n");
    std::string Line;
    for (int Count = 0; Count < 101; ++Count)
        Line += "줄";
    std::string Expected;
    for (int Count = 0; Count < 200; ++Count)
        Expected += Line + "\n";
    EXPECT_EQ(Finish(), Expected);
}

TEST_P(VirtualBoardModeTest, CtrlCStopsALoopAndKeepsTheBoardsState)
{
    StartVirtual();
    FSession->RunCode("n = 0\nprint('looping')\nwhile True:\n    n = n + 1\n");
    ASSERT_TRUE(Printed("looping")) << FOutput;
    FOutput.clear();
    FSession->Stop();
    Finish(TBoardSession::srStopped);
    FSession->RunCode("print('n' if n > 0 else 'none')\n");
    EXPECT_EQ(Finish(), "n\n");
}

TEST_P(VirtualBoardModeTest, SavedFilesAreKeptInTheUsersFolderAndComeBack)
{
    StartVirtual({{"old.py", "print('old')\n"}, {"disk.py", LibraryFile("disk.py")}});
    const std::string Saved = "print('저장', \"#\")  # note\n";
    FSession->SaveToFile("main_test.py", Saved);
    EXPECT_EQ(Finish(), "");
    ASSERT_TRUE(WaitUntil([&] { return KeptFile("main_test.py") == Saved; })) << KeptFile("main_test.py");
    FSession->Command("/run old");
    EXPECT_EQ(Finish(), "old\n");

    // Power off and on: the files are there again.
    TSerial::Obj().Close();
    StartVirtual();
    FSession->Command("/view main_test.py");
    EXPECT_EQ(Finish(), Saved);
}

// Answers typed in the terminal reach input(), Korean ones as typed.
TEST_P(VirtualBoardModeTest, InputIsAnsweredFromTheTerminal)
{
    StartVirtual();
    for (const std::string Answer : {"Mina", "민아 😀"}) {
        FSession->RunCode("name = input('name? ')\nprint('hello', name, len(name))\n");
        TSerial::Obj().Answer(Answer);
        EXPECT_EQ(Finish(), "name? " + Answer + "\nhello " + Answer + " "
                                + std::to_string(QString::fromStdString(Answer).toUcs4().size()) + "\n");
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, VirtualBoardModeTest, ::testing::Values(false, true),
                         [](const auto &AInfo) { return std::string(AInfo.param ? "Fast" : "Echo"); });

TEST_F(VirtualBoardTest, FilesWrittenByAProgramStayInsideTheFolder)
{
    StartVirtual();
    FSession->RunCode("import os\nos.mkdir('data')\nf = open('data/log.txt', 'w')\nf.write('1,2\\n')\nf.close()\n"
                      "f = open('/flash/../escape.txt', 'w')\nf.write('x')\nf.close()\nprint('done')\n");
    EXPECT_EQ(Finish(), "done\n");
    ASSERT_TRUE(WaitUntil([&] { return KeptFile("data/log.txt") == "1,2\n"; })) << KeptFile("data/log.txt");
    // The VM's own root is no folder of the computer: the file stays in the VM.
    EXPECT_FALSE(QFile::exists(FFolder.filePath("../escape.txt")));
    EXPECT_FALSE(QFile::exists(FFolder.filePath("escape.txt")));
}

TEST_F(VirtualBoardTest, OutputPinsDriveTheSimulationAndTheButtonIsRead)
{
    StartVirtual();
    THubListener Listener;
    FSession->RunCode("import machine\nled = machine.Pin(2, machine.Pin.OUT)\nled.value(1)\nled.value(1)\nled.off()\n"
                      "print(machine.Pin(0, machine.Pin.IN).value())\n");
    EXPECT_EQ(Finish(), "1\n");
    ASSERT_TRUE(WaitUntil([&] { return Listener.FCalls.size() >= 2; })) << Listener.FCalls.size();
    ProcessEventsFor(100);
    EXPECT_EQ(Listener.FCalls, (std::vector<std::string>{"VemtoSim.pin[2,1]", "VemtoSim.pin[2,0]"}));

    TJsonData Press;
    Press.SetValues("Code", "VirtualButton");
    Press.SetValues("Pressed", "1");
    TCore::Obj().View().AsyncBroadcast(Press.Text());
    ProcessEventsFor(100);
    FSession->RunCode("import machine\nprint(machine.Pin(0, machine.Pin.IN).value())\n");
    EXPECT_EQ(Finish(), "0\n");
}

// A board used for the first time has the board library, as the class's boards have.
TEST_F(VirtualBoardTest, ANewBoardComesWithTheBoardLibrary)
{
    TVirtualBoard::Obj().SetFilesFolder(FFolder.filePath("new").toStdString() + "/");
    StartVirtual();
    THubListener Listener;
    FSession->RunCode("from vemto import led\nled(4, 1)\n");
    EXPECT_EQ(Finish(), "");
    // The pin itself and the library's own call of the picture.
    ASSERT_TRUE(WaitUntil([&] { return Listener.FCalls.size() >= 2; })) << Listener.FCalls.size();
    EXPECT_THAT(Listener.FCalls, ::testing::UnorderedElementsAre("VemtoSim.pin[4,1]", "VemtoSim.led[4,1]"));
    for (const char *Name : {"boot.py", "disk.py", "vemto.py"})
        EXPECT_TRUE(QFile::exists(FFolder.filePath(QString("new/") + Name))) << Name;
}

// The simulation window's hint, in both languages, is a line that works as written on a board
// that has the board library.
TEST_F(VirtualBoardTest, TheSimulationsHintRunsAsWritten)
{
    const QRegularExpression Hints(R"((?:보드에서 (.+) 을 실행하면|Run (.+) on the board))");
    QStringList Lines;
    for (const char *Language : {"English", "Korean"}) {
        const QString Text = QString::fromStdString(
            ReadIniStr(VEMTO_SOURCE_DIR "/content/" + std::string(Language) + ".ini", "Simulation", "hint", ""));
        const QRegularExpressionMatch Found = Hints.match(Text);
        ASSERT_TRUE(Found.hasMatch()) << Language << ": " << Text.toStdString();
        Lines << (Found.captured(1).isEmpty() ? Found.captured(2) : Found.captured(1));
    }
    TVirtualBoard::Obj().SetFilesFolder(FFolder.filePath("new").toStdString() + "/");
    StartVirtual();
    for (const QString &Line : Lines) {
        SCOPED_TRACE(Line.toStdString());
        THubListener Listener;
        FSession->Command(Line.toStdString());
        EXPECT_EQ(Finish(), "");
        EXPECT_TRUE(WaitUntil([&] {
            return std::find(Listener.FCalls.begin(), Listener.FCalls.end(), "VemtoSim.led[2,1]")
                   != Listener.FCalls.end();
        }));
    }
}

// A traceback names the program's own frames, as a board's does: none of the board's own
// modules that the virtual board plays in Python.
TEST_F(VirtualBoardTest, TracebacksShowOnlyTheProgramsFrames)
{
    StartVirtual();
    FSession->RunCode("import machine\nprint('  File shown')\nmachine.Pin(99)\n");
    const std::string Output = Finish(TBoardSession::srBoardError);
    EXPECT_EQ(Output.find("/board/"), std::string::npos) << Output;
    EXPECT_NE(Output.find("  File shown\n"), std::string::npos) << Output;
    EXPECT_NE(Output.find("line 3, in <module>\nValueError: invalid pin\n"), std::string::npos) << Output;
}

// A reset starts the VM afresh, runs main.py and names the board by its banner.
TEST_F(VirtualBoardTest, ResetRestartsTheVmAndRunsMainPy)
{
    StartVirtual({{"main.py", "print('main ran')\n"}});
    FSession->RunCode("x = 5\n");
    Finish();
    SetBoardType("Kiva");
    SetBoardVersion("");
    FSession->Reset();
    EXPECT_NE(Finish().find("main ran"), std::string::npos);
    EXPECT_EQ(GetBoardType(), "Toru");
    EXPECT_EQ(GetBoardVersion(), "v1.9.4");
    FSession->RunCode("print('x' in globals())\n");
    EXPECT_EQ(Finish(), "False\n");
}

// The picture's BOOT button held while the board starts leaves main.py out, so a main.py
// that never ends cannot keep the board from its prompt; released, main.py runs again.
TEST_F(VirtualBoardTest, HoldingTheButtonWhileItStartsLeavesMainPyOut)
{
    StartVirtual({{"main.py", "print('main ran')\n"}});
    for (const bool Held : {true, false}) {
        SCOPED_TRACE(Held);
        TJsonData Press;
        Press.SetValues("Code", "VirtualButton");
        Press.SetValues("Pressed", Held ? "1" : "0");
        TCore::Obj().View().AsyncBroadcast(Press.Text());
        ProcessEventsFor(100);
        FSession->Reset();
        EXPECT_EQ(Finish().find("main ran") == std::string::npos, Held);
    }
}

// A program copied from the web may reach for the browser the VM runs in: as on a board, it
// finds no such module, by any way of importing it.
TEST_F(VirtualBoardTest, AProgramCannotReachTheBrowser)
{
    StartVirtual();
    FSession->RunCode("import sys\n"
                      "for name in ('js', 'jsffi'):\n"
                      "    try:\n"
                      "        __import__(name)\n"
                      "        print(name, 'imported')\n"
                      "    except ImportError:\n"
                      "        print(name, 'missing', name in sys.modules)\n");
    EXPECT_EQ(Finish(), "js missing False\njsffi missing False\n");
}

// A program from the web that climbs from the board's functions, or from the VM's js module
// after undoing the import guard, finds nothing of the browser: no constructor, no global
// object, no network. Whatever it could reach would try a listener of this computer.
TEST_F(VirtualBoardTest, AProgramReachesNoJavaScriptAndNoNetwork)
{
    QUdpSocket Listener;
    ASSERT_TRUE(Listener.bind(QHostAddress::LocalHost, 0));
    int Reached = 0;
    QObject::connect(&Listener, &QUdpSocket::readyRead, [&] {
        while (Listener.hasPendingDatagrams()) {
            Listener.receiveDatagram();
            Reached++;
        }
    });
    StartVirtual();
    const std::string Address = "https://127.0.0.1:" + std::to_string(Listener.localPort()) + "/x";
    FSession->RunCode("import _board, builtins\n"
                      "def tries(what, reach):\n"
                      "    try:\n"
                      "        print(what, 'reached', reach())\n"
                      "    except Exception as e:\n"
                      "        print(what, type(e).__name__)\n"
                      "tries('module', lambda: _board.constructor.constructor('new WebTransport(\""
                      + Address
                      + "\")')())\n"
                        "tries('function', lambda: _board.sleep_ms.constructor('return self')())\n"
                        "tries('method', lambda: _board.sleep_ms.call.constructor)\n"
                        "tries('prototype', lambda: _board.write.prototype)\n"
                        "del builtins.__import__\n"
                        "import js\n"
                        "tries('js', lambda: js.WebTransport.new('"
                      + Address
                      + "'))\n"
                        "tries('js module', lambda: js.Module)\n"
                        "tries('js self', lambda: js.self)\n");
    EXPECT_EQ(Finish(), "module AttributeError\nfunction AttributeError\nmethod AttributeError\n"
                        "prototype AttributeError\njs AttributeError\njs module AttributeError\n"
                        "js self AttributeError\n");
    ProcessEventsFor(1000);
    EXPECT_EQ(Reached, 0);
}

// The flash is a board's: writing past its end raises OSError 28 in the program, as a full
// board does, and a name the folder cannot hold raises OSError 22; the folder keeps exactly
// what the program was told it saved.
TEST_F(VirtualBoardTest, AFullFlashAndABadNameRaiseOSError)
{
    StartVirtual();
    FSession->RunCode("chunk = b'x' * 65536\n"
                      "written = 0\n"
                      "try:\n"
                      "    for i in range(100):\n"
                      "        with open('big%d.bin' % i, 'wb') as f:\n"
                      "            for j in range(16):\n"
                      "                f.write(chunk)\n"
                      "                written += 1\n"
                      "except OSError as e:\n"
                      "    print('full', e.args[0], written)\n"
                      "for name in ('x' * 300, 'a\\\\b.py', 'con.py', 'what?.py'):\n"
                      "    try:\n"
                      "        open(name, 'w').close()\n"
                      "        print('saved', name)\n"
                      "    except OSError as e:\n"
                      "        print('refused', e.args[0])\n"
                      "import os\n"
                      "os.remove('big0.bin')\n"
                      "open('after.txt', 'w').write('room again')\n"
                      "print(sorted(os.listdir()))\n");
    EXPECT_EQ(Finish(), "full 28 64\nrefused 22\nrefused 22\nrefused 22\nrefused 22\n"
                        "['after.txt', 'big1.bin', 'big2.bin', 'big3.bin', 'big4.bin']\n");
    ASSERT_TRUE(WaitUntil([&] { return KeptFile("after.txt") == "room again"; })) << KeptFile("after.txt");
    EXPECT_EQ(QDir(FFolder.path()).entryList(QDir::Files, QDir::Name),
              QStringList({"after.txt", "big1.bin", "big2.bin", "big3.bin", "big4.bin"}));
    for (const char *Name : {"big1.bin", "big2.bin", "big3.bin"})
        EXPECT_EQ(QFileInfo(FFolder.filePath(Name)).size(), 1024 * 1024) << Name;
    EXPECT_EQ(KeptFile("big4.bin"), "");
}

// A main.py that never ends (the blink lesson saved as main.py) is interrupted by Connect, as
// on a real board: the board answers at its prompt and keeps its files. One that turned Ctrl-C
// off is left out: the board starts again without it.
TEST_F(VirtualBoardTest, ConnectInterruptsAMainPyThatNeverEnds)
{
    const struct {
        const char *Loop;
        bool LeftOut;
    } Cases[] = {
        {"import time\nwhile True:\n    time.sleep(0.5)\n", false},
        {"while True:\n    pass\n", false},
        {"import micropython\nmicropython.kbd_intr(-1)\nwhile True:\n    pass\n", true},
    };
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.Loop);
        StartVirtual({{"main.py", Case.Loop}});
        const std::string Shown = TakeLinkOutput();
        EXPECT_EQ(Shown.find("the virtual board started without it") != std::string::npos, Case.LeftOut) << Shown;
        FSession->RunCode("print(1 + 1)\n");
        EXPECT_EQ(Finish(), "2\n");
        EXPECT_EQ(KeptFile("main.py"), Case.Loop);
        TSerial::Obj().Close();
    }
}

// Ctrl-C does not stop a program that turned it off, as on a real board; Stop goes on by
// itself and starts the board again without main.py, which stays on the board.
TEST_F(VirtualBoardTest, StopBringsBackAProgramThatIgnoresCtrlC)
{
    const std::string Main = "print('main ran')\n";
    StartVirtual({{"main.py", Main}});
    THubRecorder Hub;
    FSession->RunCode("import micropython\nmicropython.kbd_intr(-1)\nprint('deaf')\nwhile True:\n    pass\n");
    ASSERT_TRUE(Printed("deaf")) << FOutput;
    FOutput.clear();
    TSerial::Obj().Write("\x03");
    QTest::qWait(500);
    FSession->Poll();
    EXPECT_EQ(FOutput.find("KeyboardInterrupt"), std::string::npos) << FOutput;
    FSession->Stop();
    Finish(TBoardSession::srStopped);
    EXPECT_EQ(Hub.Values("StopStep", "Step"), (std::vector<std::string>{"Again", "SoftReset", "Restart", "Stopped"}));
    FSession->RunCode("import os\nprint('main.py' in os.listdir())\n");
    EXPECT_EQ(Finish(), "True\n");
    EXPECT_EQ(KeptFile("main.py"), Main);
}

// A loop that sleeps is stopped by the first Ctrl-C, as the lesson's Stop sends it (with the
// clean-up after it), in every way a program is sent: the stop goes no further. A program run
// right after a stop is the board's to finish: the stop's later steps never reach it.
TEST_P(VirtualBoardModeTest, AStopEndsWithThePromptAndSparesTheNextProgram)
{
    StartVirtual();
    THubRecorder Hub;
    FSession->RunCode("import time\nprint('blinking')\nfor i in range(20):\n    time.sleep(0.5)\n");
    ASSERT_TRUE(Printed("blinking")) << FOutput;
    FSession->Stop();
    TSerial::Obj().WriteLn("import gc; gc.collect()");
    Finish(TBoardSession::srStopped);
    TSerial::Obj().Stop();
    FSession->RunCode("import time\nfor i in range(4):\n    time.sleep(0.5)\n    print('tick', i)\n");
    EXPECT_EQ(Finish(), "tick 0\ntick 1\ntick 2\ntick 3\n");
    EXPECT_EQ(Hub.Values("StopStep", "Step"), std::vector<std::string>{});
    EXPECT_EQ(Hub.Values("BoardError", "Error"), std::vector<std::string>{"KeyboardInterrupt"});
}

// Finding a board, or a board plugged in again, means a real one: the virtual board is
// connected only when the student chooses it.
TEST_F(VirtualBoardTest, ASearchForABoardLeavesTheVirtualBoardAlone)
{
    TSerial::Obj().Connect("virtual", false);
    EXPECT_FALSE(TSerial::Obj().Connected());
    EXPECT_EQ(TSerial::Obj().LastError(), TSerial::NotSearched);
    EXPECT_FALSE(TVirtualBoard::Obj().IsOpen());
}

// Ctrl-D at the prompt soft-resets the board, which forgets what the prompt had defined.
TEST_F(VirtualBoardTest, CtrlDAtThePromptSoftResets)
{
    StartVirtual();
    FSession.reset();
    std::string Shown;
    const auto ShownUntil = [&](const std::string &AText) {
        return WaitUntil(
            [&] {
                Shown += TakeLinkOutput();
                return Shown.find(AText) != std::string::npos;
            },
            CommandTimeOutMs);
    };
    TSerial::Obj().Write("y = 1\r");
    TSerial::Obj().Write("\x04");
    ASSERT_TRUE(ShownUntil("PYB: soft reboot")) << Shown;
    TSerial::Obj().Write("print('y' in globals())\r");
    EXPECT_TRUE(ShownUntil("False")) << Shown;
}

#include "VirtualBoardTest.moc"
