#include "board/BoardCode.h"

#include "board/CodePreparation.h"
#include "core/MultiLanguage.h"
#include "core/PromptLine.h"
#include "core/Sys.h"
#include "support/ZunaLibBase.h"

#include <QStringDecoder>

#include <algorithm>
#include <iterator>

namespace {

bool IsUtf8(const std::string &AText)
{
    QStringDecoder Decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString Text = Decoder.decode(QByteArrayView(AText.data(), static_cast<qsizetype>(AText.size())));
    return !Decoder.hasError();
}

// A byte as a Python string escape, such as \x03.
std::string HexEscape(unsigned char AByte)
{
    static const char Digits[] = "0123456789abcdef";
    return {'\\', 'x', Digits[AByte >> 4], Digits[AByte & 0xF]};
}

bool StartsWith(const std::string &AText, const char *APrefix)
{
    return AText.rfind(APrefix, 0) == 0;
}

// The board's input() keeps printable ASCII only, as its prompt does; this one reads the
// UART's bytes from sys.stdin.buffer, echoes each character once it is whole and gives the
// answer decoded from UTF-8, so a Korean answer reaches the program as typed. Compiled under a
// name of its own, so that a traceback through it never points into the student's program.
const char *const InputSource = R"PY(def _vemto_input(prompt=''):
 import sys
 print(prompt, end='')
 chars = []
 part = b''
 need = 0
 while True:
  byte = sys.stdin.buffer.read(1)
  code = byte[0]
  if code == 13:
   break
  if code == 8 or code == 127:
   if chars:
    chars.pop()
    print('\b \b', end='')
   part = b''
  elif 31 < code < 127:
   part = b''
   chars.append(chr(code))
   print(chr(code), end='')
  elif code >= 192:
   part = byte
   need = 2 if code < 224 else 3 if code < 240 else 4
  elif code > 127 and part:
   part += byte
   if len(part) == need:
    try:
     char = str(part, 'utf-8')
     chars.append(char)
     print(char, end='')
    except Exception:
     pass
    part = b''
 print()
 return ''.join(chars)
import builtins
builtins.input = _vemto_input
del _vemto_input, builtins
)PY";

// Stopping a lesson switches its outputs off where the board library is there to do it; a
// board without it answers nothing rather than a NameError about a name the student never wrote.
const char *const PinsOffLine = "turnoff_pins() if 'turnoff_pins' in globals() else None";

// A Python expression for the board to print: the interface text of AKey with its "%s" filled
// by the value of the Python expression AValue.
std::string BoardText(const char *AKey, const std::string &AValue)
{
    const std::string Text = GetLanguageString(AKey);
    const auto At = Text.find("%s");
    if (At == std::string::npos)
        return TBoardCode::PythonString(Text, '"');
    std::string Result = AValue;
    if (At > 0)
        Result = TBoardCode::PythonString(Text.substr(0, At), '"') + " + " + Result;
    if (At + 2 < Text.size())
        Result += " + " + TBoardCode::PythonString(Text.substr(At + 2), '"');
    return Result;
}

} // namespace

std::string TBoardCode::PythonString(const std::string &AText, char AQuote, bool AAsciiOnly)
{
    std::string Result(1, AQuote);
    for (std::size_t At = 0; At < AText.size(); ++At) {
        const char Char = AText[At];
        const auto Byte = static_cast<unsigned char>(Char);
        if (Char == '\\' || Char == AQuote) {
            Result += {'\\', Char};
        } else if (Char == '\n') {
            Result += "\\n";
        } else if (Char == '\r') {
            Result += "\\r";
        } else if (Char == '\t') {
            Result += "\\t";
        } else if (Byte < 0x20 || Byte == 0x7F) {
            Result += HexEscape(Byte);
        } else if (Byte >= 0x80 && AAsciiOnly) {
            // The board's prompt drops what is not ASCII; the escape gives the same character.
            char32_t CodePoint = 0;
            std::size_t Length = 1;
            if (TPromptLine::Decode(AText, At, CodePoint, Length)) {
                Result += TPromptLine::Escape(CodePoint);
                At += Length - 1;
            } else {
                Result += HexEscape(Byte);
            }
        } else {
            Result += Char;
        }
    }
    return Result + AQuote;
}

// The inside of a single-quoted literal: a control character typed raw would act on the
// board's line editor (Ctrl-C interrupts, a backspace deletes) instead of arriving.
std::string TBoardCode::do_Escape(const std::string &ALine)
{
    const std::string Literal = PythonString(ALine);
    return Literal.substr(1, Literal.size() - 2);
}

std::string TBoardCode::DataLiteral(const std::string &AData, bool AAsciiOnly)
{
    if (IsUtf8(AData))
        return PythonString(AData, '\'', AAsciiOnly);
    if (!AAsciiOnly)
        return RawBytesLiteral(AData);
    std::string Result = "b'";
    for (const char Char : AData) {
        const auto Byte = static_cast<unsigned char>(Char);
        if (Char == '\\' || Char == '\'')
            Result += {'\\', Char};
        else if (Byte < 0x20 || Byte >= 0x7F)
            Result += HexEscape(Byte);
        else
            Result += Char;
    }
    return Result + "'";
}

std::string TBoardCode::RawBytesLiteral(const std::string &AData)
{
    std::string Result = "b'";
    Result.reserve(AData.size() + AData.size() / 16 + 3);
    for (std::size_t At = 0; At < AData.size(); ++At) {
        const char Char = AData[At];
        if (Char == '\\' || Char == '\'') {
            Result += {'\\', Char};
        } else if (Char == '\n') {
            Result += "\\n";
        } else if (Char == '\r') {
            Result += "\\r";
        } else if (static_cast<unsigned char>(Char) <= 4) {
            // The short octal escape, unless a digit that would extend it follows.
            const bool DigitNext = At + 1 < AData.size() && AData[At + 1] >= '0' && AData[At + 1] <= '7';
            Result += DigitNext ? HexEscape(static_cast<unsigned char>(Char))
                                : std::string{'\\', static_cast<char>('0' + Char)};
        } else {
            Result += Char;
        }
    }
    return Result + "'";
}

std::string TBoardCode::FillPlaceholders(const std::string &AText)
{
    std::string Text = ReplaceAll(AText, "{mod}", "%");
    if (Text.find("@@NOW") != std::string::npos)
        Text = ReplaceAll(std::move(Text), "@@NOW", GetBoardDateTime());
    return Text;
}

std::string TBoardCode::EscapeLine(const std::string &APreparedLine)
{
    return FillPlaceholders(do_Escape(APreparedLine));
}

std::string TBoardCode::InputLine()
{
    return "exec(compile(" + PythonString(InputSource) + ", 'vemto', 'exec'))";
}

bool TBoardCode::AsksInput(const std::string &ASource)
{
    return ASource.find("input") != std::string::npos;
}

std::string TBoardCode::TemporaryName(const std::string &AFilename)
{
    return AFilename + ".tmp";
}

// Some firmware refuses to rename onto an existing name; the old file then goes first.
std::string TBoardCode::ReplaceFile(const std::string &AFilename)
{
    return ReplaceFile(PythonString(TemporaryName(AFilename)), PythonString(AFilename), "");
}

std::string TBoardCode::ReplaceFile(const std::string &ATemporary, const std::string &AName, const std::string &AIndent)
{
    const std::string Rename = "os.rename(" + ATemporary + ", " + AName + ")\n";
    return AIndent + "import os\n" + AIndent + "try:\n" + AIndent + "    " + Rename + AIndent + "except OSError:\n"
           + AIndent + "    os.remove(" + AName + ")\n" + AIndent + "    " + Rename;
}

std::string TBoardCode::do_Line(const std::string &AText)
{
    return AText + LineEnd;
}

std::vector<std::string> TBoardCode::do_Program(const std::vector<std::string> &AEscapedLines)
{
    std::vector<std::string> Entries{std::string("_codes_ = ''") + LineEnd};
    for (const std::string &Line : AEscapedLines)
        Entries.push_back("_codes_ = _codes_ + '" + Line + "\\n'" + LineEnd);
    Entries.push_back(std::string("exec(_codes_)") + LineEnd);
    return Entries;
}

// The command words' own programs hold names as literals already; wrapping escapes them again.
std::vector<std::string> TBoardCode::do_FixedProgram(const std::vector<std::string> &AFixedLines)
{
    std::vector<std::string> Lines;
    for (const std::string &Line : AFixedLines)
        Lines.push_back(do_Escape(Line));
    return do_Program(Lines);
}

std::vector<std::string> TBoardCode::RunCode(const std::string &AText)
{
    std::vector<std::string> Lines;
    for (const std::string &Line : TCodePreparation::Lines(AText))
        Lines.push_back(EscapeLine(Line));
    return do_Program(Lines);
}

std::vector<std::string> TBoardCode::RunAsIs(const std::string &AText)
{
    return do_FixedProgram(SplitLines(AText));
}

// The text is written as it stands, line by line with its own line ends, and the board answers
// no count for each write; an unplug leaves the file's old contents under its name.
std::vector<std::string> TBoardCode::SaveToFile(const std::string &AFilename, const std::string &AText)
{
    const std::string Temporary = PythonString(TemporaryName(AFilename));
    std::vector<std::string> Entries{
        do_Line("print(" + PythonString("### System.Start.Upload: " + AFilename, '"') + ")"),
        do_Line("f = open(" + Temporary + ", 'wb')")};
    for (std::size_t Start = 0; Start < AText.size();) {
        const std::size_t End = std::min(AText.find('\n', Start), AText.size() - 1) + 1;
        Entries.push_back(do_Line("_ = f.write(" + DataLiteral(AText.substr(Start, End - Start)) + ")"));
        Start = End;
    }
    Entries.push_back(do_Line("f.close()"));
    Entries.push_back(do_Line("exec(" + PythonString(ReplaceFile(AFilename)) + ")"));
    Entries.push_back(do_Line("print(\"### System.End.Upload\")"));
    return Entries;
}

std::string TBoardCode::do_FileName(const std::string &AText, std::size_t AWordLength, bool AAddExtension)
{
    std::string Name = Trim(AText.substr(AWordLength));
    if (AAddExtension && Name.find('.') == std::string::npos)
        Name += ".py";
    return Name;
}

std::optional<TBoardCode::TCommandWord> TBoardCode::CommandWord(const std::string &AText)
{
    if (StartsWith(AText, "/list"))
        return TCommandWord{true,
                            {"import os", "files = os.listdir(\"\")", "count = 0", "for f in files:",
                             "    if f == \"system.run.temp.py\":", "        continue", "    count = count + 1",
                             "    print(f)", "print(" + BoardText("BoardFileCount", "str(count)") + ")"}};
    if (StartsWith(AText, "/view")) {
        // Each line goes twice: as a record that keeps it exactly (its line end, or none at the
        // file's end, and every character the wire or the output parser would change escaped)
        // and behind "> " for the terminal to show.
        // A missing file is said so, in the interface language, and opens nothing.
        const std::string Name = do_FileName(AText, 5, true);
        const std::string Literal = PythonString(Name, '"');
        return TCommandWord{
            true,
            {"try:", "    f = open(" + Literal + ")", "except OSError:", "    f = None",
             "    print(" + BoardText("BoardFileMissing", Literal) + ")",
             "if f:", "    print(" + PythonString("### System.Start.View: " + Name, '"') + ")",
             "    while True:", "        line = f.readline()", "        if not line:", "            break",
             std::string("        print(\"") + ViewRecord
                 + R"PY(" + line.replace("\\", "\\\\").replace("\r", "\\r").replace("\n", "\\n").replace("\x00", "\\0").replace("\x04", "\\4").replace("\x08", "\\b")))PY",
             "        print(\"> \" + line.rstrip(\"\\r\\n\"))", "    f.close()", "    print(\"### System.End.View\")"}};
    }
    if (AText == "turnoff_pins()")
        return TCommandWord{false, {PinsOffLine}};
    if (StartsWith(AText, "/run"))
        return TCommandWord{true, {"import disk;disk.run(" + PythonString(do_FileName(AText, 4, true)) + ")"}};
    if (StartsWith(AText, "/del")) {
        // The student hears what became of the file; a missing one is no error of their program.
        const std::string Name = do_FileName(AText, 4, false);
        const std::string Literal = PythonString(Name, '"');
        return TCommandWord{false,
                            {"import os", "try:", "    os.stat(" + Literal + ")",
                             "except OSError:", "    print(" + BoardText("BoardFileMissing", Literal) + ")",
                             "else:", "    os.remove(" + Literal + ")",
                             "    print(" + BoardText("BoardFileDeleted", Literal) + ")"}};
    }
    return std::nullopt;
}

// A word's program of one line is typed as it is; a longer one is framed to run as one unit.
TBoardRequest TBoardCode::WriteLn(const std::string &AText)
{
    const std::optional<TCommandWord> Word = CommandWord(AText);
    if (!Word)
        return {false, {AText + LineEnd}, IsTransferLine(AText)};
    return {Word->NeedStop,
            Word->Lines.size() == 1 ? std::vector<std::string>{Word->Lines.front() + LineEnd}
                                    : do_FixedProgram(Word->Lines),
            true};
}

bool TBoardCode::IsTransferLine(const std::string &AText)
{
    static const char *const Lines[] = {"import gc; gc.collect()",
                                        "turnoff_pins()",
                                        ResetLine,
                                        "import os; import flashbdev; os.VfsFat.mkfs(flashbdev.bdev)",
                                        "exec(_codes_)",
                                        "r:"};
    static const char *const Beginnings[] = {"_codes_ = ", "e:", "v:", "o:", "w:", "c:"};
    return AText == InputLine()
           || std::any_of(std::begin(Lines), std::end(Lines), [&](const char *ALine) { return AText == ALine; })
           || std::any_of(std::begin(Beginnings), std::end(Beginnings),
                          [&](const char *ABeginning) { return StartsWith(AText, ABeginning); });
}
