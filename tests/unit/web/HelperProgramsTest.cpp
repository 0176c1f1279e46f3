/*
 * Checks the helpers that start outside programs: the downloader, call_student and the desktop
 * browser. TWebTestProgram records each shell call. Each case compares the file name and argument
 * list of the one call a start made, or checks that no call was made and a refusal line reached
 * the debug capture. The cases pin the input rules each helper keeps before it starts anything.
 */
#include <gtest/gtest.h>

#include "common/DebugCapture.h"
#include "frWebTestSupport.h"
#include "web/HelperPrograms.h"

namespace {

using TCalls = std::vector<TWebTestProgram::TShellCall>;

// One input and the argument list it must produce. An empty list means the start must be refused
// and nothing started.
struct THelperCase {
    std::string Input;
    std::vector<std::string> Arguments; // empty: refused, nothing started
};

class HelperPrograms : public ::testing::Test
{
protected:
    // Runs AStart for every case and checks the one program start it made, or that it made none
    // and said why.
    void Check(const std::vector<THelperCase> &ACases, const std::string &AProgram,
               const std::function<bool(const std::string &)> &AStart, const std::string &ARefusal)
    {
        for (const THelperCase &Case : ACases) {
            SCOPED_TRACE(Case.Input);
            // Counts the calls before the start, so each case looks only at the call it added.
            const std::size_t Before = Program.ShellCalls().size();
            // A fresh capture per case, so the refusal text checked belongs to this case.
            TDebugCapture Capture;
            // The start must return true exactly when a call is expected.
            EXPECT_EQ(AStart(Case.Input), !Case.Arguments.empty());
            const TCalls Calls = Program.ShellCalls();
            if (Case.Arguments.empty()) {
                EXPECT_EQ(Calls.size(), Before);
                EXPECT_TRUE(Capture.Contains(ARefusal));
                continue;
            }
            ASSERT_EQ(Calls.size(), Before + 1);
            EXPECT_EQ(Calls.back().FileName, AProgram);
            EXPECT_EQ(Calls.back().Arguments, Case.Arguments);
        }
    }

    // Folder() of this program is where each helper's file name is expected to be.
    TWebTestProgram Program{TWebTestProgram::DefaultArguments(), {}};
};

// Spaces are percent-encoded, so the whole address stays one argument; "-o /etc/passwd" inside it
// becomes part of the path. Input that does not start with an http or https scheme (either case)
// and a host is refused, as is input with a line break or empty input.
TEST_F(HelperPrograms, DownloaderGetsOneWebAddress)
{
    Check({{"http://h/my tool v 2.zip", {"http://h/my%20tool%20v%202.zip"}},
           {"HTTPS://Example.org/a.zip?x=1&y=2", {"HTTPS://Example.org/a.zip?x=1&y=2"}},
           {"http://h/a.zip -o /etc/passwd", {"http://h/a.zip%20-o%20/etc/passwd"}},
           {"-o /etc/passwd http://h/a.zip", {}},
           {"file:///home/student/tool.zip", {}},
           {"C:\\Users\\student\\tool.exe", {}},
           {"ftp://h/a.zip", {}},
           {"http://", {}},
           {"http://h/a.zip\n--install", {}},
           {"", {}}},
          Program.Folder() + "Downloader", StartDownloader, "StartDownloader - refused");
}

// The id is 64 'a's. The screenshot text goes into one -screen_shot= switch whatever it holds,
// even switch-like text or nothing, but a line break refuses it. An id with a space, an empty id
// or a path-like id also refuses.
TEST_F(HelperPrograms, CallStudentGetsItsTwoSwitches)
{
    const std::string Id(64, 'a');
    Check(
        {{"a b.png", {"-id=" + Id, "-screen_shot=a b.png"}},
         {"1", {"-id=" + Id, "-screen_shot=1"}},
         {"x -id=other --run=evil", {"-id=" + Id, "-screen_shot=x -id=other --run=evil"}},
         {"", {"-id=" + Id, "-screen_shot="}},
         {"line\r\nbreak", {}}},
        Program.Folder() + "call_student", [&](const std::string &AShot) { return StartCallStudent(Id, AShot); },
        "StartCallStudent - refused");
    TDebugCapture Capture;
    EXPECT_FALSE(StartCallStudent("abc def", "1"));
    EXPECT_FALSE(StartCallStudent("", "1"));
    EXPECT_FALSE(StartCallStudent("../x", "1"));
    EXPECT_TRUE(Capture.Contains("StartCallStudent - refused"));
}

// Only http or https addresses on allowed hosts open, passed as the file name with no arguments. A
// file URL, a bare path, a bare host, a script URL, and a host mentioned only in a path, query or
// longer domain are refused.
TEST_F(HelperPrograms, DesktopBrowserOpensOnlyWebAddresses)
{
    const std::vector<std::pair<std::string, bool>> Cases = {
        {"https://vemtocode.org/store", true},
        {"http://drive.google.com/file/d/1", true},
        {"file:///tmp/vemtocode.org/tool.sh", false},
        {"/usr/bin/xterm", false},
        {"vemtocode.org", false},
        {"javascript:alert(1)//vemtocode.org", false},
        {"http://127.0.0.1:8000/?vemtocode.org", false},
        {"https://drive.google.com.example.net/", false},
    };
    for (const auto &[Address, Opened] : Cases) {
        SCOPED_TRACE(Address);
        const std::size_t Before = Program.ShellCalls().size();
        EXPECT_EQ(OpenInDesktopBrowser(Address), Opened);
        const TCalls Calls = Program.ShellCalls();
        ASSERT_EQ(Calls.size(), Before + (Opened ? 1 : 0));
        if (Opened) {
            EXPECT_EQ(Calls.back().FileName, Address);
            EXPECT_TRUE(Calls.back().Arguments.empty());
        }
    }
}

} // namespace
