#include "board/UpdateControl.h"

#include <algorithm>
#include <exception>
#include <memory>

#include "board/Serial.h"
#include "core/Disk.h"
#include "core/Globals.h"
#include "core/JsonData.h"
#include "support/DebugTools.h"
#include "support/ZunaLibBase.h"

namespace {

std::string ReadLibraryFile(const std::string &AName)
{
  return ReadContentAnsi(GetPythonLibPath() + AName);
}

// Lines end at a carriage return, a line feed or both; a final line end opens no empty line.
std::deque<std::string> SplitLines(const std::string &AText)
{
  std::deque<std::string> Result;
  std::string::size_type From = 0;
  while (From < AText.size()) {
    auto At = AText.find_first_of("\r\n", From);
    if (At == std::string::npos)
      At = AText.size();
    Result.push_back(AText.substr(From, At - From));
    From = At;
    if (From < AText.size() && AText[From] == '\r')
      ++From;
    if (From < AText.size() && AText[From] == '\n')
      ++From;
  }
  return Result;
}

std::string ReplaceAll(std::string AText, const std::string &AOld, const std::string &ANew)
{
  for (auto At = AText.find(AOld); At != std::string::npos; At = AText.find(AOld, At + ANew.size()))
    AText.replace(At, AOld.size(), ANew);
  return AText;
}

}

TUpdateControl &TUpdateControl::Obj()
{
  static TUpdateControl Instance;
  return Instance;
}

TUpdateControl::TUpdateControl(TLineSender ALineSender) : FLineSender(std::move(ALineSender))
{
  if (!FLineSender)
    FLineSender = [](const std::string &ALine) { TSerial::Obj().WriteLn(ALine); };
}

void TUpdateControl::Update()
{
  std::lock_guard Lock(FCS);
  FVersions.clear();
  FLines.clear();
  FFilename.clear();
  FVersion.clear();

  // An unreadable list holds no object and so no files: the board hears "r:" at once.
  const TJsonData Versions(ReadLibraryFile("versions.json"));
  for (int Index = 0; Index < Versions.Count(); ++Index) {
    const std::string Name = Versions.Names(Index);
    const std::string Version = Versions.GetJsonData(Index)->Values("Version");
    auto Found = std::find_if(FVersions.begin(), FVersions.end(),
                              [&Name](const auto &AEntry) { return AEntry.first == Name; });
    if (Version.empty()) {
      if (Found != FVersions.end())
        FVersions.erase(Found);
    } else if (Found != FVersions.end()) {
      Found->second = Version;
    } else {
      FVersions.emplace_back(Name, Version);
    }
  }

  do_Send("_codes_ = ''");
  for (const std::string &Line : SplitLines(ReadLibraryFile("update.py")))
    do_Send("_codes_ = _codes_ + '" + ReplaceAll(Line, "'", "\\'") + "\\n'");
  do_Send("exec(_codes_)");
  do_Send("e:### NextFile");
}

void TUpdateControl::Execute(const std::string &AText)
{
  std::lock_guard Lock(FCS);
  if (AText.starts_with("### VemtoCODE.Version:"))
    do_version(AText);
  if (AText.starts_with("### NextFile"))
    do_next_file();
  if (AText.starts_with("### NextLine"))
    do_next_line();
}

void TUpdateControl::do_next_file()
{
  if (FVersions.empty()) {
    do_Send("r:");
    return;
  }
  try {
    FFilename = FVersions.front().first;
    FVersion = FVersions.front().second;
    FVersions.erase(FVersions.begin());
    DebugOutput("TUpdateControl.do_next_file - Filename: " + FFilename + ", Versions: " + FVersion);
    do_Send("v:" + FFilename);
  } catch (const std::exception &) {
    // A failed step leaves the exchange where it is; the next update starts afresh.
  }
}

void TUpdateControl::do_version(const std::string &AText)
{
  const std::string Rest = Trim(TextAfterFirst(AText, ":"));
  const std::string Reported = Trim(TextBeforeLast(TextAfterFirst(Rest, "="), ":"));

  if (FVersion == Reported) {
    do_Send("e:### NextFile");
    return;
  }
  try {
    const std::string Text = ReadLibraryFile(FFilename);
    // Opening the file on the board empties it, so a file that cannot be read is left alone.
    if (Trim(Text).empty()) {
      DebugOutput("TUpdateControl.do_version - Cannot read: " + FFilename);
      do_Send("e:### NextFile");
      return;
    }
    FLines = SplitLines(Text);
    do_Send("o:" + FFilename);
  } catch (const std::exception &) {
    // Nothing was sent, so the board keeps its file and waits.
  }
}

void TUpdateControl::do_next_line()
{
  if (FLines.empty()) {
    do_Send("c:" + FFilename);
    return;
  }
  try {
    const std::string Line = ReplaceAll(FLines.front(), "\t", "    ");
    FLines.pop_front();
    do_Send("w:" + Line);
  } catch (const std::exception &) {
    // A failed step leaves the exchange where it is; the next update starts afresh.
  }
}

void TUpdateControl::do_Send(const std::string &ALine)
{
  FLineSender(ALine);
}
