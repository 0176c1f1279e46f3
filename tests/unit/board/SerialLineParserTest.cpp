#include <gtest/gtest.h>

#include <QObject>
#include <string>
#include <vector>

#include "BoardLibraryFolder.h"
#include "common/Wait.h"
#include "board/SerialLineParser.h"
#include "core/Core.h"
#include "core/Globals.h"
#include "core/JsonData.h"
#include "core/MultiLanguage.h"
#include "core/Sys.h"
#include "support/NamedShareMemory.h"

// Records the hub messages the parser sends, in the order they arrive.
class TParserEvents : public QObject {
  Q_OBJECT

public:
  // Starts after every message posted earlier has gone by.
  TParserEvents()
  {
    TCore::Obj().View().Add(this);
    Codes();
    FMessages.clear();
  }
  ~TParserEvents() override { TCore::Obj().View().Remove(this); }

  Q_INVOKABLE void rp_SystemTemp(TJsonData &AJsonData) { FMessages.push_back(AJsonData); }
  Q_INVOKABLE void rp_VemtoBoardStarted(TJsonData &AJsonData) { FMessages.push_back(AJsonData); }
  Q_INVOKABLE void rp_Refresh(TJsonData &AJsonData) { FMessages.push_back(AJsonData); }
  Q_INVOKABLE void rp_ShowEditor(TJsonData &AJsonData) { FMessages.push_back(AJsonData); }

  // The codes received once the hub has delivered everything posted so far.
  std::vector<std::string> Codes()
  {
    TCore::Obj().View().AsyncBroadcast(R"({"Code":"Refresh","Last":"1"})");
    WaitUntil([this] { return !FMessages.empty() && FMessages.back().Values("Last") == "1"; });
    FMessages.pop_back();
    std::vector<std::string> Result;
    for (const TJsonData &Message : FMessages)
      Result.push_back(Message.Values("Code"));
    return Result;
  }

  std::vector<TJsonData> FMessages;
};

namespace {

using TTexts = std::vector<std::string>;

std::string Feed(TSerialLineParser &AParser, const TTexts &AChunks)
{
  for (const std::string &Chunk : AChunks)
    AParser.Execute(Chunk);
  return AParser.GetText();
}

TEST(SerialLineParserTest, GathersDisplayTextByLine)
{
  const struct {
    const char *Name;
    TTexts Chunks;
    std::string Shown;
  } Cases[] = {
      {"chunks joined", {"abc", "def\r"}, "abcdef\r\n"},
      {"several lines in one chunk", {"1\r2\r3"}, "1\r\n2\r\n"},
      {"line feed after the carriage return", {"one\r\ntwo\r\n"}, "one\r\ntwo\r\n"},
      {"prompt shown at once", {">>> "}, ">>> "},
      {"prompt split across chunks", {"4\r", ">", ">> "}, "4\r\n>>> "},
      {"prompt after long unfinished output", {"......", "....", ".>", ">> "}, "...........>>> "},
      {"output then prompt", {"4\r>>> "}, "4\r\n>>> "},
      {"continuation prompt held", {"... "}, ""},
      {"continuation prompt released", {"... ", "x = 1\r"}, "... x = 1\r\n"},
      {"backspaces dropped", {"\b\b\b\r"}, "\r\n"},
      {"backspaces do not erase", {"ab\r", "c\b\bd\r"}, "ab\r\ncd\r\n"},
      {"unknown marker hidden", {"### System.Whatever 1\r"}, ""},
      {"other marker hidden", {"### NextFile\r"}, ""},
      {"marker only at the start", {" ### System.Started\r"}, " ### System.Started\r\n"},
      {"banner without module", {"MicroPython v1.9.4 on 2018-05-11\r"}, "MicroPython v1.9.4 on 2018-05-11\r\n"},
      {"text beyond ASCII", {"온도 \xE2\x84\x83\r"}, "온도 \xE2\x84\x83\r\n"},
  };
  for (const auto &Case : Cases) {
    TSerialLineParser Parser;
    EXPECT_EQ(Feed(Parser, Case.Chunks), Case.Shown) << Case.Name;
    EXPECT_EQ(Parser.GetText(), "") << Case.Name;
  }
}

TEST(SerialLineParserTest, ClearDropsTheUnfinishedLine)
{
  TSerialLineParser Parser;
  Parser.Execute("shown\rhalf");
  Parser.Clear();
  EXPECT_EQ(Feed(Parser, {"new\r"}), "new\r\n");
}

TEST(SerialLineParserTest, ShowsTheMainIsRunningNotice)
{
  TSerialLineParser Parser;
  const std::string Notice = GetLanguageString("MainIsRunning", "\"main.py\" 파일이 실행 중입니다.");
  EXPECT_EQ(Feed(Parser, {"### System.MainIsRunning now\r", "ok\r"}), Notice + "\r\nok\r\n");
}

TEST(SerialLineParserTest, BroadcastsBoardEventsWithWhatTheBoardPrinted)
{
  const struct {
    std::string Line;
    std::string Value;
  } Cases[] = {
      {"### System.Line.Temp:23.5", "23.5"},
      {"### System.Line. Temp : 1:2 ", "1:2"},
      {R"(### System.Line.Temp:say "hi" \d \n \)", R"(say "hi" \d \n \)"},
      {"### System.Line.Temp:\xEC\x98\xA8\xEB\x8F\x84 \"", "\xEC\x98\xA8\xEB\x8F\x84 \""},
  };
  for (const auto &Case : Cases) {
    TParserEvents Events;
    TSerialLineParser Parser;
    EXPECT_EQ(Feed(Parser, {Case.Line + "\r"}), "");
    ASSERT_EQ(Events.Codes(), TTexts{"SystemTemp"}) << Case.Line;
    const TJsonData &Event = Events.FMessages.front();
    EXPECT_EQ((TTexts{Event.Names(0), Event.Names(1), Event.Names(2)}), (TTexts{"Code", "Value", "Text"}));
    EXPECT_EQ(Event.Values("Value"), Case.Value);
    EXPECT_EQ(Event.Values("Text"), Case.Line + "\r\n");
  }
}

TEST(SerialLineParserTest, AnnouncesABoardStart)
{
  TParserEvents Events;
  TSerialLineParser Parser;
  EXPECT_EQ(Feed(Parser, {"### System.Started\r"}), "");
  EXPECT_EQ(Events.Codes(), TTexts{"VemtoBoardStarted"});
}

TEST(SerialLineParserTest, TakesBoardTypeAndVersionFromTheBanner)
{
  TBoardLibraryFolder Program;
  Program.AddLibrary("Toru", "v1.9.4");
  Program.AddLibrary("Toru", "v1.12");
  Program.AddLibrary("Kiva", "v1.9.4");
  const struct {
    std::string Banner;
    std::string Type;
    std::string Version;
  } Cases[] = {
      {"MicroPython v1.9.4-8-ga9a3caad0 on 2018-05-11; ESP32 module with ESP32", "Toru", "v1.9.4"},
      {"MicroPython v1.12 on 2019-12-20; ESP32 module with ESP32", "Toru", "v1.12"},
      {"MicroPython v1.9.4-8-ga9a3caad0 on 2018-05-11; WiPy module with CC3200", "Kiva", "v1.9.4"},
      {"MicroPython v1.11-498 on 2019-10-20; esp32 module with esp32", "Toru", "unknown"},
  };
  for (const auto &Case : Cases) {
    TParserEvents Events;
    TSerialLineParser Parser;
    EXPECT_EQ(Feed(Parser, {Case.Banner + "\r"}), "") << Case.Banner;
    EXPECT_EQ(Events.Codes(), TTexts{"Refresh"}) << Case.Banner;
    EXPECT_EQ(GetBoardType(), Case.Type) << Case.Banner;
    EXPECT_EQ(GetBoardVersion(), Case.Version) << Case.Banner;
  }
}

TEST(SerialLineParserTest, HandsAViewedFileToTheEditor)
{
  TParserEvents Events;
  TSerialLineParser Parser;
  const TTexts Lines = {"### System.Start.View: main.py :x\r", "> print(1)\r",
                        "> id = '@MACADDRESS' + \"@MacAddress\"\r", "### System.End.View\r", "after\r"};
  EXPECT_EQ(Feed(Parser, Lines), "### System.Start.View: main.py :x\r\n> print(1)\r\n"
                                 "> id = '@MACADDRESS' + \"@MacAddress\"\r\n### System.End.View\r\nafter\r\n");
  EXPECT_EQ(Events.Codes(), TTexts{"ShowEditor"});
  EXPECT_EQ(TNamedShareMemory::Read("editor.filename"), "main.py");
  const std::string Mac = GetMacAddress();
  EXPECT_EQ(TNamedShareMemory::Read("editor.text"), "print(1)\r\nid = '" + Mac + "' + \"" + Mac + "\"\r\n");
}

TEST(SerialLineParserTest, AViewEndWithoutStartStillOpensTheEditor)
{
  TParserEvents Events;
  TSerialLineParser Parser;
  TNamedShareMemory::Write("editor.filename", "old.py");
  EXPECT_EQ(Feed(Parser, {"> x\r", "### System.End.View\r"}), "> x\r\n### System.End.View\r\n");
  EXPECT_EQ(Events.Codes(), TTexts{"ShowEditor"});
  EXPECT_EQ(TNamedShareMemory::Read("editor.filename"), "");
  EXPECT_EQ(TNamedShareMemory::Read("editor.text"), "");
}

}

#include "SerialLineParserTest.moc"
