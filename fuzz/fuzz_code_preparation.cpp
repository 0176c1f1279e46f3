#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "board/BoardCode.h"
#include "board/CodePreparation.h"
#include "support/ZunaLibBase.h"

namespace {

// What the board's Python makes of a single-quoted string literal's inside: only the escapes the
// link writes may occur, and never a bare quote or line end that would cut the typed line.
std::string Decoded(const std::string &ALiteral)
{
  std::string Text;
  for (std::size_t At = 0; At < ALiteral.size(); ++At) {
    const char Char = ALiteral[At];
    if (Char == '\'' || Char == '\r' || Char == '\n')
      abort();
    if (Char != '\\') {
      Text += Char;
      continue;
    }
    if (++At == ALiteral.size())
      abort();
    switch (ALiteral[At]) {
    case '\\': Text += '\\'; break;
    case '\'': Text += '\''; break;
    case 't': Text += '\t'; break;
    case 'x': {
      if (At + 2 >= ALiteral.size() || !std::isxdigit(static_cast<unsigned char>(ALiteral[At + 1]))
          || !std::isxdigit(static_cast<unsigned char>(ALiteral[At + 2])))
        abort();
      Text += static_cast<char>(std::stoi(ALiteral.substr(At + 1, 2), nullptr, 16));
      At += 2;
      break;
    }
    default: abort();
    }
  }
  return Text;
}

// The lines the board puts together from the framed program, one for each framed line.
std::vector<std::string> Rebuilt(const std::vector<std::string> &AEntries)
{
  const std::string Head = "_codes_ = _codes_ + '";
  const std::string Tail = std::string("\\n'") + TBoardCode::LineEnd;
  if (AEntries.size() < 2 || AEntries.front() != std::string("_codes_ = ''") + TBoardCode::LineEnd
      || AEntries.back() != std::string("exec(_codes_)") + TBoardCode::LineEnd)
    abort();
  std::vector<std::string> Lines;
  for (std::size_t Index = 1; Index + 1 < AEntries.size(); ++Index) {
    const std::string &Entry = AEntries[Index];
    if (!Entry.starts_with(Head) || !Entry.ends_with(Tail) || Entry.size() < Head.size() + Tail.size())
      abort();
    Lines.push_back(Decoded(Entry.substr(Head.size(), Entry.size() - Head.size() - Tail.size())));
  }
  return Lines;
}

bool Kept(const std::string &ALine)
{
  return ALine.find('#') == std::string::npos && ALine.find("{mod}") == std::string::npos
         && ALine.find("@@NOW") == std::string::npos && !ALine.starts_with("    ");
}

} // namespace

// The program the board rebuilds from the framed lines is the source: one line for each source
// line, and every line that the preparation has no reason to change comes back as written. The
// first byte picks the shape: any source, or a source whose middle lies in a triple-quoted
// string, where blanks and '#' are text and every line must come back whole.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
  if (ASize == 0)
    return 0;
  std::string Text(reinterpret_cast<const char *>(AData) + 1, ASize - 1);
  std::string Source = Text;
  std::size_t InStringFrom = 0, InStringTo = 0;
  if (AData[0] % 2 == 1) {
    // A string's text: no quote that could close it, no backslash that could escape its end,
    // no placeholder that the preparation fills in.
    std::erase_if(Text, [](char AChar) { return AChar == '\'' || AChar == '\\' || AChar == '{' || AChar == '@'; });
    Source = "s = '''\n" + Text + "\n'''\nprint(s)  # shown\n";
    InStringFrom = 1;
    InStringTo = 1 + SplitLines(Text + "\n").size();
  }
  const std::vector<std::string> Lines = SplitLines(Source);
  const std::vector<std::string> Board = Rebuilt(TBoardCode::RunCode(Source));
  if (Board.size() != Lines.size() || TCodePreparation::Lines(Source).size() != Lines.size())
    abort();
  for (std::size_t Index = 0; Index < Lines.size(); ++Index) {
    const bool InString = Index >= InStringFrom && Index < InStringTo;
    if ((InString || Kept(Lines[Index])) && Board[Index] != Lines[Index])
      abort();
  }
  return 0;
}
