#include "board/UpdateControl.h"

#include <exception>

#include "board/LibraryVersions.h"
#include "board/Serial.h"
#include "core/Disk.h"
#include "core/Globals.h"
#include "support/DebugTools.h"
#include "support/ZunaLibBase.h"

namespace {

std::string ReadLibraryFile(const std::string &AName)
{
  return ReadContentAnsi(GetPythonLibPath() + AName);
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
  FVersions = TLibraryVersions::Expected(GetPythonLibPath());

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
    const std::vector<std::string> Lines = SplitLines(Text);
    FLines.assign(Lines.begin(), Lines.end());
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
