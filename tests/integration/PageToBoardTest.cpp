#include "PageToBoardFixture.h"

#include "board/Serial.h"
#include "common/HubRecorder.h"
#include "common/Wait.h"

namespace {

// A program a page hands over with one App function, and what the board prints for it.
struct TPageProgram {
    const char *Function;
    std::string Argument;
    std::string Output;
};

TEST_F(PageToBoardFixture, PageProgramsShowTheirOutputInTheTerminal)
{
    ConnectFromPage();
    const TPageProgram Programs[] = {
        {"run_code", "x = 6\nfor i in range(2):\n    print('row', i, x * 7)\n", "row 1 42"},
        // Pages may write line breaks as backslash and n.
        {"run_code", "word = 'lesson'\\nprint(word.upper())", "LESSON"},
        {"run_text", "n = 7 {mod} 4\r\nprint('rest', n * 10)", "rest 30"},
        {"run_cmd", "Code=RunCode/Source=print(2 ** 10)", "1024"},
        // A backslash in a command value stands for "/".
        {"run_cmd", "Code=RunText/Text=print(9 \\ 2)", "4.5"},
    };
    for (const TPageProgram &Program : Programs) {
        SCOPED_TRACE(Program.Argument);
        Window().frTerminal().Clear();
        Page(QString("App.%1(%2)").arg(Program.Function, JsString(Program.Argument)));
        EXPECT_TRUE(WaitForTerminal(Program.Output)) << TerminalText();
        EXPECT_EQ(TerminalText().find("Error"), std::string::npos) << TerminalText();
    }
}

TEST_F(PageToBoardFixture, StopEndsAnEndlessLoop)
{
    ConnectFromPage();
    Page("App.run_code(" + JsString("import time\nwhile True:\n    print('ti' + 'ck')\n    time.sleep(0.1)") + ")");
    ASSERT_TRUE(WaitForTerminal("tick\n")) << TerminalText();

    Page("App.run_cmd('Code=Stop')");
    // A typed line is not preceded by a stop of its own: the prompt only takes it once the
    // loop has ended.
    Page("App.run_cmd('Code=Input/Text=print(6 * 111)')");
    ASSERT_TRUE(WaitForTerminal("666")) << TerminalText();
    EXPECT_NE(TerminalText().find("KeyboardInterrupt"), std::string::npos) << TerminalText();

    Window().frTerminal().Clear();
    ExpectAlive("still here");
    EXPECT_EQ(TerminalText().find("tick"), std::string::npos) << TerminalText();
}

TEST_F(PageToBoardFixture, UploadsWriteLibraryFilesOnTheBoard)
{
    ConnectFromPage();
    RebootFromPage();
    // Files go up as prepared code (comments cut, indentation in tabs), so what counts is that
    // every definition arrived and the module works on the board.
    const struct {
        const char *Command;
        const char *Source;
        const char *Target;
        const char *Probe;
        const char *Output;
    } Uploads[] = {
        {"Code=Upload/Filename=vemto.py", "vemto.py", "vemto.py",
         "import vemto; print(vemto.send_event.__name__.upper())", "SEND_EVENT"},
        {"Code=UploadAs/Filename=disk.py/As=lesson_disk.py", "disk.py", "lesson_disk.py",
         "import lesson_disk; lesson_disk.run('no' + 'file.py')", "File not found: nofile.py"},
    };
    for (const auto &Upload : Uploads) {
        SCOPED_TRACE(Upload.Command);
        ASSERT_FALSE(Board().FlashFileExists(Upload.Target));
        Page(QString("App.run_cmd(%1)").arg(JsString(Upload.Command)));
        ExpectAlive(std::string("after ") + Upload.Target);
        const std::string Written = Board().ReadFlashFile(Upload.Target);
        for (const QString &Line : QString::fromStdString(LibraryFile(Upload.Source)).split('\n')) {
            if (Line.startsWith("def ")) {
                EXPECT_NE(Written.find(Line.toStdString()), std::string::npos) << Written;
            }
        }
        Page(QString("App.run_cmd(%1)").arg(JsString(std::string("Code=Input/Text=") + Upload.Probe)));
        EXPECT_TRUE(WaitForTerminal(Upload.Output)) << TerminalText();
    }
}

// A board whose library is partly outdated and partly missing.
class OutdatedBoard : public PageToBoardFixture
{
protected:
    static constexpr const char *CurrentBoot = "# Version: 1.0\n# the board's own copy\n";

    std::map<std::string, std::string> BoardFiles() const override
    {
        return {{"boot.py", CurrentBoot}, {"disk.py", "# Version: 0.9\nold = True\n"}};
    }
};

TEST_F(OutdatedBoard, UpdateFromThePageRewritesOnlyOutdatedFiles)
{
    ConnectFromPage();
    RebootFromPage();
    THubRecorder Recorder;
    Page("App.run_cmd('Code=VemtoCodeUpdate')");
    // The board's updater reads every line typed until the host's closing "r:", which ends the
    // update; a line typed after it reaches the prompt.
    EXPECT_TRUE(WaitUntil([&] { return !Recorder.Texts("UpdateDone").empty(); }, TimeOutMs)) << TerminalText();
    EXPECT_EQ(Recorder.Values("UpdateDone", "Ok"), std::vector<std::string>{"true"});
    ExpectAlive("updated");
    EXPECT_EQ(Board().ReadFlashFile("boot.py"), CurrentBoot);
    EXPECT_EQ(Board().ReadFlashFile("disk.py"), LibraryFile("disk.py"));
    EXPECT_EQ(Board().ReadFlashFile("vemto.py"), LibraryFile("vemto.py"));
}

} // namespace
