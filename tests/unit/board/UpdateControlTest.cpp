/*
 * Tests an updater that, on Update, sends a framed updater program to the board and then answers
 * each board line passed to Execute with prefixed host lines. The "v:" line names a listed file,
 * "o:" follows a differing version, "w:" carries each file line, "c:" ends that file, and "r:"
 * ends the exchange. The fixture records the sent lines, keeps a library folder for board "Toru"
 * v1.9.4, and reads the progress and end messages posted to the hub.
 */
#include <QCoreApplication>
#include <QFile>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BoardLibraryFolder.h"
#include "board/UpdateControl.h"
#include "common/DebugCapture.h"
#include "common/HubRecorder.h"
#include "common/Wait.h"
#include "core/Globals.h"
#include "core/MultiLanguage.h"

namespace {

using TLines = std::vector<std::string>;

// An updater whose lines for the board are recorded instead of sent, over a library of its own.
class UpdateControlTest : public ::testing::Test
{
protected:
    // Every test starts with this board chosen and a one-line update.py, so Update has a program
    // to send.
    UpdateControlTest()
    {
        FLibrary.UseBoard("Toru", "v1.9.4");
        WriteLibraryFile("update.py", "update()\n");
    }

    // An update leaves its messages queued for the hub; they are delivered here so that the next
    // test's recorder hears only its own update.
    ~UpdateControlTest() override { QCoreApplication::sendPostedEvents(); }

    void WriteLibraryFile(const std::string &AName, const std::string &AText)
    {
        FLibrary.WriteFile("Toru", "v1.9.4", AName, AText);
    }

    // What the updater sends in answer to one board line.
    TLines Answer(const std::string &ABoardLine)
    {
        // The line gets the "\r\n" the board ends lines with. FSent is emptied first, so the
        // result holds only this answer.
        FSent.clear();
        FControl.Execute(ABoardLine + "\r\n");
        return FSent;
    }

    TLines Update()
    {
        FSent.clear();
        FControl.Update();
        return FSent;
    }

    TBoardLibraryFolder FLibrary;
    // The messages of AControl's update once it has ended.
    static TLines Messages(THubRecorder &ARecorder)
    {
        // Hub messages are posted, not delivered at once, so this waits for an UpdateDone before
        // reading. Progress texts come first, then the end texts.
        WaitUntil([&] { return !ARecorder.Texts("UpdateDone").empty(); });
        TLines Result = ARecorder.Texts("UpdateProgress");
        for (const std::string &Done : ARecorder.Texts("UpdateDone"))
            Result.push_back(Done);
        return Result;
    }

    TLines FSent;
    // FSent is declared before FControl, so it is built before the control whose send callback
    // appends to it.
    TUpdateControl FControl{[this](const std::string &ALine) { FSent.push_back(ALine); }, 300};
};

TEST_F(UpdateControlTest, SendsTheUpdaterProgramFramedWithOnlySingleQuotesEscaped)
{
    WriteLibraryFile("update.py", "print('it''s')\n\tx = \"a\\tb\"\r\nend()");
    // Trace: each single quote gains a backslash, so print('it''s') becomes print(\'it\'\'s\'). A
    // "\n" or "\r\n" line end becomes a written \n, and so does the end of the last line, which
    // had none. The tab, the double quotes and the backslash in a\tb pass unchanged.
    const TLines Expected = {
        "_codes_ = ''",
        "_codes_ = _codes_ + 'print(\\'it\\'\\'s\\')\\n'",
        "_codes_ = _codes_ + '\tx = \"a\\tb\"\\n'",
        "_codes_ = _codes_ + 'end()\\n'",
        "exec(_codes_)",
        "e:### NextFile",
    };
    EXPECT_EQ(Update(), Expected);
}

TEST_F(UpdateControlTest, RewritesAnOutdatedFileAndSkipsACurrentOne)
{
    // skip.py has an empty version and is never asked for. boot.py is listed at 1.2 while the
    // board has 1.1, so it is rewritten, with one "w:" per "### NextLine", each tab turned into
    // four spaces and "\r\n" dropped. main.py matches and gets "e:### NextFile", which moves the
    // board on. Echoes get no answer.
    WriteLibraryFile("versions.json", R"({"boot.py": {"Version": "1.2"}, "skip.py": {"Version": ""},)"
                                      R"( "main.py": {"Version": "2.0"}})");
    WriteLibraryFile("boot.py", "import os\r\n\tif x:\r\n\t\tprint('x')\r\n");
    WriteLibraryFile("main.py", "print('main')\n");
    const struct {
        std::string BoardLine;
        TLines HostLines;
    } Exchange[] = {
        {"### NextFile", {"v:boot.py"}},
        {"v:boot.py", {}},
        {"### VemtoCODE.Version: boot.py=1.1", {"o:boot.py"}},
        {"### NextLine", {"w:import os"}},
        {"### NextLine", {"w:    if x:"}},
        {"### NextLine", {"w:        print('x')"}},
        {"### NextLine", {"c:boot.py"}},
        {"### NextFile", {"v:main.py"}},
        {"### VemtoCODE.Version: main.py=2.0", {"e:### NextFile"}},
        {"e:### NextFile", {}},
        {"### NextFile", {"r:"}},
    };

    TDebugCapture Debug;
    EXPECT_EQ(Update().back(), "e:### NextFile");
    for (const auto &Step : Exchange)
        EXPECT_EQ(Answer(Step.BoardLine), Step.HostLines) << Step.BoardLine;
    EXPECT_TRUE(Debug.Contains("TUpdateControl.do_next_file - Filename: boot.py, Versions: 1.2"));
    EXPECT_TRUE(Debug.Contains("TUpdateControl.do_next_file - Filename: main.py, Versions: 2.0"));
}

TEST_F(UpdateControlTest, ReadsTheReportedVersionUpToItsLastColon)
{
    WriteLibraryFile("versions.json", R"({"boot.py": {"Version": "1.1"}})");
    WriteLibraryFile("boot.py", "pass\n");
    const struct {
        std::string Report;
        std::string Answer;
    } Cases[] = {
        {"### VemtoCODE.Version: boot.py=1.1:xyz", "e:### NextFile"},
        {"### VemtoCODE.Version:boot.py= 1.1 ", "e:### NextFile"},
        {"### VemtoCODE.Version: boot.py=1.1:a:b", "o:boot.py"},
        {"### VemtoCODE.Version: boot.py=1.10", "o:boot.py"},
        {"### VemtoCODE.Version: boot.py=", "o:boot.py"},
    };
    // The reported version is cut at its last colon, trimmed, and compared with the listed one.
    // "1.1:xyz" and " 1.1 " match. "1.1:a:b" leaves "1.1:a", which differs, and "1.10" and an
    // empty version differ too. Each case restarts the exchange with Update.
    for (const auto &Case : Cases) {
        Update();
        ASSERT_EQ(Answer("### NextFile"), TLines{"v:boot.py"});
        EXPECT_EQ(Answer(Case.Report), TLines{Case.Answer}) << Case.Report;
    }
}

// A repeated name keeps the place of its first entry but takes the later value, and an empty
// version then drops the file. Entries that are not objects, or that have no Version, are left
// out.
TEST_F(UpdateControlTest, ListsFilesInOrderWithLaterEntriesReplacingEarlierOnes)
{
    const struct {
        std::string Versions;
        TLines Asked;
    } Cases[] = {
        {R"({"a.py": {"Version": "1"}, "b.py": {"Version": "1"}})", {"v:a.py", "v:b.py", "r:"}},
        {R"({"a.py": {"Version": "1"}, "b.py": {"Version": "1"}, "a.py": {"Version": "2"}})",
         {"v:a.py", "v:b.py", "r:"}},
        {R"({"a.py": {"Version": "1"}, "b.py": {"Version": "1"}, "a.py": {"Version": ""}})", {"v:b.py", "r:"}},
        {R"({"a.py": {"Version": ""}, "b.py": "1", "c.py": {}})", {"r:"}},
    };
    for (const auto &Case : Cases) {
        WriteLibraryFile("versions.json", Case.Versions);
        Update();
        TLines Asked;
        // Asking again without a version answer moves on to the next file, until none is left.
        for (int Step = 0; Step < 10 && (Asked.empty() || Asked.back() != "r:"); ++Step) {
            const TLines Answered = Answer("### NextFile");
            Asked.insert(Asked.end(), Answered.begin(), Answered.end());
        }
        EXPECT_EQ(Asked, Case.Asked) << Case.Versions;
    }
}

TEST_F(UpdateControlTest, KeepsTheLaterVersionOfARepeatedFile)
{
    WriteLibraryFile("versions.json", R"({"a.py": {"Version": "1"}, "a.py": {"Version": "2"}})");
    WriteLibraryFile("a.py", "pass\n");
    Update();
    ASSERT_EQ(Answer("### NextFile"), TLines{"v:a.py"});
    EXPECT_EQ(Answer("### VemtoCODE.Version: a.py=2"), TLines{"e:### NextFile"});
}

TEST_F(UpdateControlTest, AnUnreadableVersionListEndsTheExchangeAtOnce)
{
    // The null entry runs first, before any versions.json exists, so a missing list is tried too.
    const char *Lists[] = {nullptr, "", "not json", "[1, 2]"};
    for (const char *List : Lists) {
        if (List)
            WriteLibraryFile("versions.json", List);
        Update();
        EXPECT_EQ(Answer("### NextFile"), TLines{"r:"}) << (List ? List : "no file");
    }
}

TEST_F(UpdateControlTest, LeavesABoardFileAloneWhenItsLibraryFileCannotBeReadAndSaysSo)
{
    // Names that lead out of the library folder are never read, even where a file is there.
    const std::string Library = FLibrary.AddLibrary("Toru", "v1.9.4");
    WriteLibraryFile("../secret.py", "SECRET = 1\n");
    QFile::link(QString::fromStdString(Library + "../secret.py"), QString::fromStdString(Library + "link.py"));
    WriteLibraryFile("blank.py", " \r\n");
    // gone.py is missing, blank.py holds only whitespace, the next two names lead out of the
    // folder by a relative path and by a full path, and link.py links outside it. Each is answered
    // with "e:### NextFile" despite a differing version. Their reasons, joined with "; " in list
    // order, form the Reason.
    const TLines Names = {"gone.py", "blank.py", "../secret.py", Library + "../secret.py", "link.py"};
    std::string Versions;
    for (const std::string &Name : Names)
        Versions += (Versions.empty() ? "{" : ", ") + ("\"" + Name + "\": {\"Version\": \"1.0\"}");
    WriteLibraryFile("versions.json", Versions + "}");

    THubRecorder Recorder;
    Update();
    TLines Reasons;
    for (const std::string &Name : Names) {
        ASSERT_EQ(Answer("### NextFile"), TLines{"v:" + Name});
        EXPECT_EQ(Answer("### VemtoCODE.Version: x=0.9"), TLines{"e:### NextFile"}) << Name;
        Reasons.push_back(FillPlaces(GetLanguageString("UpdateCannotRead"), {Name}));
    }
    EXPECT_EQ(Answer("### NextFile"), TLines{"r:"});
    ASSERT_TRUE(WaitUntil([&] { return !Recorder.Texts("UpdateDone").empty(); }));
    EXPECT_EQ(Recorder.Values("UpdateDone", "Ok"), TLines{"false"});
    std::string Reason;
    for (const std::string &Text : Reasons)
        Reason += (Reason.empty() ? "" : "; ") + Text;
    EXPECT_EQ(Recorder.Values("UpdateDone", "Reason"), TLines{Reason});
}

TEST_F(UpdateControlTest, WithoutItsProgramTheUpdateFailsAtOnce)
{
    // An update.py that is empty or only whitespace sends nothing. The failed UpdateDone is not
    // there at once but arrives after waiting.
    for (const std::string Program : {"", " \r\n"}) {
        WriteLibraryFile("update.py", Program);
        THubRecorder Recorder;
        EXPECT_EQ(Update(), TLines{});
        EXPECT_EQ(Recorder.Values("UpdateDone", "Ok").size(), 0u);
        EXPECT_TRUE(WaitUntil([&] { return !Recorder.Texts("UpdateDone").empty(); }));
        EXPECT_EQ(Recorder.Values("UpdateDone", "Ok"), TLines{"false"});
        EXPECT_FALSE(FControl.Running());
    }
}

TEST_F(UpdateControlTest, ReportsProgressPerFileAndTheEnd)
{
    // boot.py is outdated and has one line, so its two "### NextLine" lines get "w:" and then
    // "c:". main.py is current.
    WriteLibraryFile("versions.json", R"({"boot.py": {"Version": "1.2"}, "main.py": {"Version": "2.0"}})");
    WriteLibraryFile("boot.py", "import os\n");
    THubRecorder Recorder;
    Update();
    for (const std::string Line : {"### NextFile", "### VemtoCODE.Version: boot.py=1.1", "### NextLine", "### NextLine",
                                   "### NextFile", "### VemtoCODE.Version: main.py=2.0", "### NextFile"})
        Answer(Line);
    EXPECT_EQ(Messages(Recorder), (TLines{R"({"Code":"UpdateProgress","Done":0,"Total":2,"Filename":"boot.py"})",
                                          R"({"Code":"UpdateProgress","Done":1,"Total":2,"Filename":"main.py"})",
                                          R"({"Code":"UpdateProgress","Done":2,"Total":2,"Filename":""})",
                                          R"({"Code":"UpdateDone","Ok":true,"Reason":""})"}));
    EXPECT_FALSE(FControl.Running());
}

// Through the fast transfer the board answers with one mark a listed file, 1 for a file to
// write. Where the answer reaches the output parser (a board whose raw REPL did not answer),
// the marked files are saved and followed to the end; an answer that is not one ends the update
// as failed.
TEST_F(UpdateControlTest, TheBoardsMarksChooseTheFilesToWrite)
{
    WriteLibraryFile("versions.json", R"({"boot.py": {"Version": "1.2"}, "main.py": {"Version": "2.0"}})");
    WriteLibraryFile("boot.py", "# Version: 1.2\n");
    WriteLibraryFile("main.py", "# Version: 2.0\n");
    // The files already current count as done from the start.
    const std::string Boot = R"({"Code":"UpdateProgress","Done":0,"Total":2,"Filename":"boot.py"})";
    const std::string Main = R"({"Code":"UpdateProgress","Done":1,"Total":2,"Filename":"main.py"})";
    const std::string End = R"({"Code":"UpdateProgress","Done":2,"Total":2,"Filename":""})";
    const std::string Done = R"({"Code":"UpdateDone","Ok":true,"Reason":""})";
    const std::string NoAnswer =
        R"({"Code":"UpdateDone","Ok":false,"Reason":")" + GetLanguageString("UpdateNoAnswer") + "\"}";
    // The marks follow the list order, boot.py then main.py. A file already current counts as done
    // from the start, so with "10" boot.py's message shows Done 1. Marks of the wrong length or
    // holding another character fail with UpdateNoAnswer after End.
    const struct {
        const char *Marks;
        int Saved;
        TLines Messages;
    } Cases[] = {
        {"10", 1, {R"({"Code":"UpdateProgress","Done":1,"Total":2,"Filename":"boot.py"})", End, Done}},
        {"01", 1, {Main, End, Done}},
        {"11", 2, {Boot, Main, End, Done}},
        {"00", 0, {End, Done}},
        {"1", 0, {End, NoAnswer}},
        {"1x", 0, {End, NoAnswer}},
        {"", 0, {End, NoAnswer}},
    };
    // Fast transfer stays on for all cases. Each case builds its own control without a send
    // callback, and that control must report ByTransfer.
    SetFastTransfer(true);
    for (const auto &Case : Cases) {
        TUpdateControl Control;
        ASSERT_TRUE(Control.ByTransfer());
        THubRecorder Recorder;
        Control.Update();
        Control.Execute(std::string("### VemtoCODE.Version: ") + Case.Marks + "\r\n");
        // Each "### System.End.Upload" counts one saved file, and only as many are sent as there
        // are files marked 1.
        for (int Saved = 0; Saved < Case.Saved; ++Saved)
            Control.Execute("### System.End.Upload\r\n");
        EXPECT_EQ(Messages(Recorder), Case.Messages) << Case.Marks;
        EXPECT_FALSE(Control.Running()) << Case.Marks;
    }
}

TEST_F(UpdateControlTest, HidesTheEchoOfTheExchangeOnly)
{
    WriteLibraryFile("versions.json", R"({"boot.py": {"Version": "1.2"}})");
    WriteLibraryFile("boot.py", "import os\n");
    Update();
    // Execute returns true only for the echo of a line the updater sent, and each echo counts
    // once, so a second "v:boot.py" is false. The echo of the program framing after ">>>" is false
    // too. One empty line right after the echo of "e:### NextFile" or "r:" also counts.
    const struct {
        std::string BoardLine;
        bool Echo;
    } Lines[] = {
        {">>> exec(_codes_)", false},
        {"e:### NextFile", true},
        {"", true},
        {"### NextFile", false},
        {"v:boot.py", true},
        {"v:boot.py", false},
        {"hello", false},
        {"### VemtoCODE.Version: boot.py=1", false},
        {"o:boot.py", true},
        {"### NextLine", false},
        {"w:import os", true},
        {"### NextLine", false},
        {"c:boot.py", true},
        {"### NextFile", false},
        {"r:", true},
        {"", true},
        {"", false},
        {"r:", false},
    };
    for (const auto &Line : Lines)
        EXPECT_EQ(FControl.Execute(Line.BoardLine + "\r\n"), Line.Echo) << Line.BoardLine;
}

TEST_F(UpdateControlTest, FailsWhenTheBoardsUpdaterStopsOrCannotWrite)
{
    WriteLibraryFile("versions.json", R"({"boot.py": {"Version": "1.2"}, "main.py": {"Version": "2.0"}})");
    const struct {
        const char *Name;
        TLines BoardLines;
        std::string Done;
    } Cases[] = {
        {"stopped",
         {"### NextFile", "Traceback (most recent call last):", "  File \"<string>\", line 30, in update",
          "KeyboardInterrupt: "},
         R"({"Code":"UpdateDone","Ok":false,"Reason":"KeyboardInterrupt"})"},
        {"error on the board",
         {"Traceback (most recent call last):", "  File \"<stdin>\", line 1, in <module>",
          "MemoryError: memory allocation failed"},
         R"({"Code":"UpdateDone","Ok":false,"Reason":"MemoryError: memory allocation failed"})"},
        {"file cannot be written",
         {"### NextFile", "### VemtoCODE.Version: boot.py=1.1", "Update: cannot write boot.py: [Errno 28] ENOSPC",
          "### NextFile", "### VemtoCODE.Version: main.py=2.0", "### NextFile"},
         R"({"Code":"UpdateDone","Ok":false,"Reason":"cannot write boot.py: [Errno 28] ENOSPC"})"},
        {"board silent",
         {"### NextFile"},
         R"({"Code":"UpdateDone","Ok":false,"Reason":")" + GetLanguageString("UpdateNoAnswer") + "\"}"},
    };
    WriteLibraryFile("boot.py", "import os\n");
    for (const auto &Case : Cases) {
        THubRecorder Recorder;
        Update();
        for (const std::string &Line : Case.BoardLines)
            Answer(Line);
        EXPECT_TRUE(WaitUntil([&] { return !Recorder.Texts("UpdateDone").empty(); })) << Case.Name;
        EXPECT_EQ(Recorder.Texts("UpdateDone"), TLines{Case.Done}) << Case.Name;
        EXPECT_FALSE(FControl.Running()) << Case.Name;
    }
}

} // namespace
