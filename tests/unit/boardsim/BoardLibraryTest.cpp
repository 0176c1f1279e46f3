/*
 * Runs the board library files from the source tree on the simulated board and checks the boot
 * markers, disk.run, the event marker lines and the library update. TScriptedUpdater acts as the
 * host during an update. It first sends update.py with the host's framing. It then reads the
 * board's output line by line and answers each "### NextFile", "### VemtoCODE.Version:" and "###
 * NextLine" marker with a one-letter command. It works through the files in versions.json this way
 * and records each version the board reports. The tests then compare the board's flash with the
 * library copies.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <deque>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "BoardFixture.h"

namespace {

// VEMTO_SOURCE_DIR is a compile definition; the trailing slash is there because file names are
// appended to this path directly.
const std::string LibraryFolder = std::string(VEMTO_SOURCE_DIR) + "/content/common/py/Toru/v1.9.4/";

std::string LibraryFile(const std::string &AName)
{
    // Binary mode keeps the file's bytes as they are, so flash contents can be compared byte for
    // byte.
    std::ifstream File(LibraryFolder + AName, std::ios::binary);
    std::ostringstream Text;
    Text << File.rdbuf();
    return Text.str();
}

std::vector<std::string> SplitLines(const std::string &AText)
{
    std::vector<std::string> Lines;
    std::istringstream Stream(AText);
    // getline drops each '\n'. A final line with no newline still counts, and empty text gives no
    // lines.
    for (std::string Line; std::getline(Stream, Line);)
        Lines.push_back(Line);
    return Lines;
}

std::string ReplaceAll(std::string AText, const std::string &AFrom, const std::string &ATo)
{
    // The search resumes after the inserted text, so a replacement that contains AFrom is not
    // scanned again. For example, "'" becomes "\\'" without the loop running forever.
    for (auto At = AText.find(AFrom); At != std::string::npos; At = AText.find(AFrom, At + ATo.size()))
        AText.replace(At, AFrom.size(), ATo);
    return AText;
}

// Plays the desktop program's side of the library update over a pty, step by step as the
// board's answers ask for it, and records the versions the board reported.
class TScriptedUpdater
{
public:
    explicit TScriptedUpdater(TPtyClient &AHost) : FHost(AHost) {}

    // Returns false as soon as a write fails or a wait for a line runs out, and returns true only
    // after the final "r:" brings back the normal prompt.
    bool Run()
    {
        // Each key is a file name mapped to an object with a "Version" field. QJsonObject iterates
        // in key order, so the files are visited as boot.py, disk.py, vemto.py.
        const auto Versions = QJsonDocument::fromJson(QByteArray::fromStdString(LibraryFile("versions.json"))).object();
        for (auto It = Versions.begin(); It != Versions.end(); ++It)
            FPending.emplace_back(It.key().toStdString(), It.value().toObject()["Version"].toString().toStdString());
        // The "e:" command with the NextFile marker starts the exchange by bringing back the first
        // line the loop waits for.
        if (!SendFramed(LibraryFile("update.py")) || !Send("e:### NextFile"))
            return false;
        for (;;) {
            // Each board line is handled in turn. Lines that start with none of the markers, such
            // as echoes, are ignored.
            if (!FHost.ReadUntil("\r\n"))
                return false;
            const std::string Line = FHost.Taken();
            if (Line.rfind("### NextFile", 0) == 0) {
                if (FPending.empty())
                    return Send("r:") && FHost.ReadUntil("\r\n>>> ");
                FFilename = FPending.front().first;
                FVersion = FPending.front().second;
                FPending.pop_front();
                // "v:" asks the board for the version of the current file.
                Send("v:" + FFilename);
            } else if (Line.rfind("### VemtoCODE.Version:", 0) == 0) {
                // Takes the text between '=' and the CRLF, so a line ending in "=0.9\r\n" gives
                // "0.9".
                const std::string Reported = Line.substr(Line.find('=') + 1, Line.find("\r\n") - Line.find('=') - 1);
                FReported[FFilename] = Reported;
                // A file whose reported version differs, including a missing file (reported as "0"
                // in the update test), is rewritten: its lines are queued and "o:" opens it.
                if (Reported != FVersion) {
                    const auto Lines = SplitLines(LibraryFile(FFilename));
                    FLines.assign(Lines.begin(), Lines.end());
                    Send("o:" + FFilename);
                } else {
                    // An up-to-date file is skipped by asking for the next file straight away.
                    Send("e:### NextFile");
                }
            } else if (Line.rfind("### NextLine", 0) == 0) {
                if (FLines.empty()) {
                    // Once the queue is empty, "c:" closes the file.
                    Send("c:" + FFilename);
                } else {
                    // Tabs are sent as four spaces, each line answering one NextLine request.
                    Send("w:" + ReplaceAll(FLines.front(), "\t", "    "));
                    FLines.pop_front();
                }
            }
        }
    }

    std::map<std::string, std::string> Reported() const { return FReported; }

private:
    bool Send(const std::string &ALine) { return FHost.WriteLine(ALine); }

    // The updater program goes over as the host frames it: single quotes escaped, nothing else.
    bool SendFramed(const std::string &AText)
    {
        // Builds the program in _codes_ one line per prompt, the same framing as
        // BoardTest::RunFramed, and waits for the prompt before sending the next line.
        if (!Send("_codes_ = ''") || !FHost.ReadUntil("\r\n>>> "))
            return false;
        for (const auto &Line : SplitLines(AText))
            if (!Send("_codes_ = _codes_ + '" + ReplaceAll(Line, "'", "\\'") + "\\n'") || !FHost.ReadUntil("\r\n>>> "))
                return false;
        // Only the echo of the exec line is awaited, not a prompt, because update.py then takes
        // over the line and speaks the marker protocol.
        return Send("exec(_codes_)") && FHost.ReadUntil("exec(_codes_)\r\n");
    }

    TPtyClient &FHost;
    // File name and expected version pairs still to visit; FLines holds the lines of the file
    // being written.
    std::deque<std::pair<std::string, std::string>> FPending;
    std::deque<std::string> FLines;
    std::string FFilename;
    std::string FVersion;
    std::map<std::string, std::string> FReported;
};

// A board with the library at hand.
class BoardLibraryTest : public BoardFixture
{
protected:
    std::map<std::string, std::string> Library() const
    {
        // The three library files the flash starts with; tests add their own files to this set.
        return {{"boot.py", LibraryFile("boot.py")},
                {"disk.py", LibraryFile("disk.py")},
                {"vemto.py", LibraryFile("vemto.py")}};
    }
};

TEST_F(BoardLibraryTest, EveryLibraryFileCarriesTheVersionListedForIt)
{
    const auto Versions = QJsonDocument::fromJson(QByteArray::fromStdString(LibraryFile("versions.json"))).object();
    ASSERT_FALSE(Versions.isEmpty());
    for (auto It = Versions.begin(); It != Versions.end(); ++It) {
        const std::string Name = It.key().toStdString();
        const std::string Version = It.value().toObject()["Version"].toString().toStdString();
        // The first line of each file has to be "# Version: " followed by the version listed for
        // that file.
        EXPECT_EQ(SplitLines(LibraryFile(Name)).front(), "# Version: " + Version) << Name;
    }
}

TEST_F(BoardLibraryTest, BootReportsTheStartAndARunningMain)
{
    auto Files = Library();
    Files["main.py"] = "print('student program')\n";
    StartBoard(Files);
    const std::string Text = FBoard->StartText();
    const auto Started = Text.find("### System.Started\r\n");
    const auto MainRuns = Text.find("### System.MainIsRunning\r\n");
    const auto Student = Text.find("student program\r\n");
    ASSERT_NE(Started, std::string::npos) << Text;
    ASSERT_NE(MainRuns, std::string::npos) << Text;
    // The start marker comes before the main marker, which comes before the student program's own
    // output.
    EXPECT_LT(Started, MainRuns);
    EXPECT_LT(MainRuns, Student);
}

TEST_F(BoardLibraryTest, BootWithoutMainOnlyReportsTheStart)
{
    StartBoard(Library());
    EXPECT_NE(FBoard->StartText().find("### System.Started\r\n"), std::string::npos);
    // With no main.py, only the start marker appears.
    EXPECT_EQ(FBoard->StartText().find("### System.MainIsRunning"), std::string::npos);
}

TEST_F(BoardLibraryTest, TurnoffPinsSwitchesLessonOutputsOff)
{
    StartBoard(Library());
    Command("from machine import Pin");
    Command("Pin(2, Pin.OUT).on(); Pin(25, Pin.OUT).on()");
    // Called at the prompt without an import; afterwards both pins read 0.
    Command("turnoff_pins()");
    EXPECT_EQ(Command("print(Pin(2).value(), Pin(25).value())"),
              "print(Pin(2).value(), Pin(25).value())\r\n0 0\r\n>>> ");
}

struct TRunCase {
    std::string Name;
    std::string Program;
    std::string Expected;
};

void PrintTo(const TRunCase &ACase, std::ostream *AStream)
{
    *AStream << ACase.Name;
}

class DiskRunTest : public BoardLibraryTest, public ::testing::WithParamInterface<TRunCase>
{};

TEST_P(DiskRunTest, RunsAFileFromTheFlash)
{
    auto Files = Library();
    // An empty program leaves prog.py off the flash, which is what the Missing case relies on.
    if (!GetParam().Program.empty())
        Files["prog.py"] = GetParam().Program;
    StartBoard(Files);
    // The name set at the prompt must not be visible inside disk.run, as the FreshNamespace case
    // checks.
    Command("leftover = 'from the prompt'");
    const std::string Line = "import disk;disk.run('prog.py')";
    EXPECT_EQ(Command(Line), Line + "\r\n" + GetParam().Expected + ">>> ");
}

INSTANTIATE_TEST_SUITE_P(
    Programs, DiskRunTest,
    ::testing::Values(TRunCase{"Prints", "for i in range(2):\n    print('run', i)\n", "run 0\r\nrun 1\r\n"},
                      TRunCase{"FreshNamespace", "print('leftover' in globals(), __name__)\n", "False __main__\r\n"},
                      TRunCase{"Error", "x = 1\nprint(x / 0)\n",
                               "Traceback (most recent call last):\r\n  File \"disk.py\", line 16, in run\r\n"
                               "  File \"<string>\", line 2, in <module>\r\n"
                               "ZeroDivisionError: divide by zero\r\n"},
                      TRunCase{"Missing", "", "File not found: prog.py\r\n"}),
    [](const auto &AInfo) { return AInfo.param.Name; });

TEST_F(BoardLibraryTest, EventsAndRebootArePrintedAsMarkerLines)
{
    StartBoard(Library());
    Command("import vemto");
    // Events are printed as "### System.Line.<name>: <value>" lines.
    EXPECT_EQ(Command("vemto.send_event('Temp', 23.5)"),
              "vemto.send_event('Temp', 23.5)\r\n### System.Line.Temp: 23.5\r\n>>> ");
    EXPECT_EQ(Command("vemto.run_js('go()')"), "vemto.run_js('go()')\r\n### System.Line.RunJS: go()\r\n>>> ");
    EXPECT_EQ(Command("vemto.reboot()"), "vemto.reboot()\r\n### System.Reboot\r\n>>> ");
}

class LibraryUpdateTest : public BoardLibraryTest, public ::testing::WithParamInterface<int>
{};

TEST_P(LibraryUpdateTest, RewritesOnlyOutdatedAndMissingFiles)
{
    // The flash starts with a current boot.py, an outdated vemto.py and no disk.py. The parameter
    // is the pacing rate, either 0 or 115200.
    StartBoard({{"boot.py", LibraryFile("boot.py")}, {"vemto.py", "# Version: 0.9\nprint('old')\n"}}, GetParam());
    TScriptedUpdater Updater(FHost);
    ASSERT_TRUE(Updater.Run()) << BoardFixture::Tail(FHost.Received());
    // These are the versions the board reported before the update: "1.0" for the current boot.py,
    // "0" for the missing disk.py and "0.9" for the outdated vemto.py.
    EXPECT_EQ(Updater.Reported(),
              (std::map<std::string, std::string>{{"boot.py", "1.0"}, {"disk.py", "0"}, {"vemto.py", "0.9"}}));
    EXPECT_EQ(FBoard->ReadFlashFile("disk.py"), LibraryFile("disk.py"));
    EXPECT_EQ(FBoard->ReadFlashFile("vemto.py"), LibraryFile("vemto.py")) << BoardFixture::Tail(FHost.Received());
    EXPECT_EQ(FBoard->ReadFlashFile("boot.py"), LibraryFile("boot.py"));
    // Importing both rewritten modules and touching their functions must print no error.
    EXPECT_EQ(Command("import disk, vemto; print(disk.run, vemto.send_event)").find("Error"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Wire, LibraryUpdateTest, ::testing::Values(0, 115200),
                         [](const auto &AInfo) { return AInfo.param ? "Paced" : "Unpaced"; });

} // namespace
