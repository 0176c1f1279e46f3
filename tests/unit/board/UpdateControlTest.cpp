#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BoardLibraryFolder.h"
#include "common/DebugCapture.h"
#include "board/UpdateControl.h"

namespace {

using TLines = std::vector<std::string>;

// An updater whose lines for the board are recorded instead of sent, over a library of its own.
class UpdateControlTest : public ::testing::Test {
protected:
  UpdateControlTest() { FLibrary.UseBoard("Toru", "v1.9.4"); }

  void WriteLibraryFile(const std::string &AName, const std::string &AText)
  {
    FLibrary.WriteFile("Toru", "v1.9.4", AName, AText);
  }

  // What the updater sends in answer to one board line.
  TLines Answer(const std::string &ABoardLine)
  {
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
  TLines FSent;
  TUpdateControl FControl{[this](const std::string &ALine) { FSent.push_back(ALine); }};
};

TEST_F(UpdateControlTest, SendsTheUpdaterProgramFramedWithOnlySingleQuotesEscaped)
{
  WriteLibraryFile("update.py", "print('it''s')\n\tx = \"a\\tb\"\r\nend()");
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
  for (const auto &Case : Cases) {
    Update();
    ASSERT_EQ(Answer("### NextFile"), TLines{"v:boot.py"});
    EXPECT_EQ(Answer(Case.Report), TLines{Case.Answer}) << Case.Report;
  }
}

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
  const char *Lists[] = {nullptr, "", "not json", "[1, 2]"};
  for (const char *List : Lists) {
    if (List)
      WriteLibraryFile("versions.json", List);
    Update();
    EXPECT_EQ(Answer("### NextFile"), TLines{"r:"}) << (List ? List : "no file");
  }
}

TEST_F(UpdateControlTest, LeavesABoardFileAloneWhenItsLibraryFileCannotBeRead)
{
  WriteLibraryFile("versions.json", R"({"gone.py": {"Version": "1.0"}, "blank.py": {"Version": "1.0"}})");
  WriteLibraryFile("blank.py", " \r\n");
  Update();
  for (const char *Name : {"gone.py", "blank.py"}) {
    ASSERT_EQ(Answer("### NextFile"), TLines{std::string("v:") + Name});
    EXPECT_EQ(Answer("### VemtoCODE.Version: x=0.9"), TLines{"e:### NextFile"}) << Name;
  }
}

}
