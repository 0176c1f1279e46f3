#include "board/SerialLineParser.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "board/Serial.h"
#include "board/UpdateControl.h"
#include "core/Core.h"
#include "core/Globals.h"
#include "core/MultiLanguage.h"
#include "core/Sys.h"
#include "core/View.h"
#include "support/NamedShareMemory.h"
#include "support/ZunaLibBase.h"

namespace {

const std::string LineEnd = "\r\n";
const std::string BoardEventMarker = "### System.Line.";

std::string LowerCase(std::string AText)
{
  std::transform(AText.begin(), AText.end(), AText.begin(),
                 [](unsigned char C) { return static_cast<char>(std::tolower(C)); });
  return AText;
}

// ASCII case folding leaves the bytes of other UTF-8 characters alone, so positions found
// in the folded copy hold in the original.
std::string ReplaceIgnoreCase(const std::string &AText, const std::string &AOld, const std::string &ANew)
{
  const std::string Folded = LowerCase(AText);
  const std::string Sought = LowerCase(AOld);
  std::string Result;
  std::string::size_type From = 0;
  for (auto At = Folded.find(Sought); At != std::string::npos; At = Folded.find(Sought, From)) {
    Result.append(AText, From, At - From);
    Result += ANew;
    From = At + Sought.size();
  }
  Result.append(AText, From);
  return Result;
}

std::string JsonEscaped(const std::string &AText)
{
  std::string Result;
  for (const char C : AText) {
    switch (C) {
    case '"': Result += "\\\""; break;
    case '\\': Result += "\\\\"; break;
    case '\r': Result += "\\r"; break;
    case '\n': Result += "\\n"; break;
    case '\t': Result += "\\t"; break;
    default:
      if (static_cast<unsigned char>(C) < 0x20) {
        char Code[8];
        std::snprintf(Code, sizeof(Code), "\\u%04x", static_cast<unsigned>(C));
        Result += Code;
      } else {
        Result += C;
      }
    }
  }
  return Result;
}

}

TSerialLineParser::TSerialLineParser()
{
  Clear();
}

void TSerialLineParser::Clear()
{
  std::lock_guard Lock(FCS);
  FBuffer.clear();
  FText.clear();
  FSourceCode.clear();
}

void TSerialLineParser::Execute(const std::string &AText)
{
  std::lock_guard Lock(FCS);
  // What waited in the buffer holds neither a carriage return nor a prompt, so only the new
  // text (and a prompt split across the join) needs looking at: long output without line ends
  // costs no more per chunk than short output.
  const size_t Waiting = FBuffer.size();
  FBuffer += AText;
  for (auto At = FBuffer.find('\r', Waiting); At != std::string::npos; At = FBuffer.find('\r')) {
    const std::string Line = FBuffer.substr(0, At) + LineEnd;
    FBuffer.erase(0, At + 1);
    if (FBuffer.starts_with("\n"))
      FBuffer.erase(0, 1);
    do_Line(Line);
  }
  // The prompt comes without a line end; anything else unfinished waits for its carriage return.
  if (FBuffer.find(">>>", FBuffer.size() > AText.size() + 2 ? FBuffer.size() - AText.size() - 2 : 0) !=
      std::string::npos) {
    FText += FBuffer;
    FBuffer.clear();
  }
}

std::string TSerialLineParser::GetText()
{
  std::lock_guard Lock(FCS);
  std::string Result;
  Result.swap(FText);
  return Result;
}

void TSerialLineParser::do_Line(const std::string &ALine)
{
  TUpdateControl::Obj().Execute(ALine);

  if (ALine.starts_with("### System.Reboot"))
    TSerial::Obj().WriteLn("import machine; machine.reset()");
  else if (ALine.starts_with("### System.Started"))
    TCore::Obj().View().sp_VemtoBoardStarted();
  else if (ALine.starts_with("### System.MainIsRunning"))
    FText += GetLanguageString("MainIsRunning", "\"main.py\" 파일이 실행 중입니다.") + LineEnd;
  else if (ALine.starts_with(BoardEventMarker))
    do_BoardEvent(ALine);
  else if (ALine.starts_with("MicroPython v") && ALine.find("module with") != std::string::npos)
    do_Banner(ALine);
  else if (ALine.starts_with("### System.Start.View"))
    do_StartView(ALine);
  else if (ALine.starts_with("### System.End.View"))
    do_EndView(ALine);
  else if (!ALine.starts_with("### "))
    do_OtherLine(ALine);
}

void TSerialLineParser::do_BoardEvent(const std::string &ALine)
{
  // The line begins with the marker, so its first field does too.
  std::string Name = DelimitedItem(ALine, ':', 0);
  Name.erase(0, BoardEventMarker.size());

  // Every piece is escaped in full, so receivers get exactly what the board printed.
  TCore::Obj().View().AsyncBroadcast("{\"Code\": \"System" + JsonEscaped(Trim(Name)) + "\", \"Value\": \"" +
                                     JsonEscaped(Trim(TextAfterFirst(ALine, ":"))) + "\", \"Text\": \"" +
                                     JsonEscaped(ALine) + "\"}");
}

void TSerialLineParser::do_Banner(const std::string &ALine)
{
  SetBoardType(LowerCase(ALine).find("esp32") != std::string::npos ? "Toru" : "Kiva");

  std::string Version = Trim(TextAfterFirst(ALine, "MicroPython", true));
  Version = Trim(TextBeforeLast(Version, "on", true));
  // A release without a build suffix has no "-"; its version is the whole rest.
  SetBoardVersion(TextUntil(Version, "-"));

  TCore::Obj().View().sp_Refresh();
}

void TSerialLineParser::do_StartView(const std::string &ALine)
{
  FText += ALine;
  FFilename = Trim(DelimitedItem(ALine, ':', 1));
  FSourceCode.clear();
}

void TSerialLineParser::do_EndView(const std::string &ALine)
{
  FText += ALine;
  FSourceCode = ReplaceIgnoreCase(FSourceCode, "@MacAddress", GetMacAddress());
  TNamedShareMemory::Write("editor.filename", FFilename);
  TNamedShareMemory::Write("editor.text", FSourceCode);
  TCore::Obj().View().sp_ShowEditor();
  FFilename.clear();
  FSourceCode.clear();
}

void TSerialLineParser::do_OtherLine(const std::string &ALine)
{
  // The viewing program prints every line of the file behind "> ".
  if (!FFilename.empty())
    FSourceCode += ALine.substr(2);
  FText += ALine;
  std::erase(FText, '\b');
}
