#include "board/BoardCode.h"

#include "board/CodePreparation.h"
#include "core/Sys.h"
#include "support/ZunaLibBase.h"

#include <QStringDecoder>

#include <algorithm>
#include <iterator>

namespace {

void ReplaceAll(std::string &AText, const std::string &AFrom, const std::string &ATo)
{
    for (std::size_t Position = AText.find(AFrom); Position != std::string::npos;
         Position = AText.find(AFrom, Position + ATo.size()))
        AText.replace(Position, AFrom.size(), ATo);
}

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

} // namespace

std::string TBoardCode::PythonString(const std::string &AText, char AQuote)
{
    std::string Result(1, AQuote);
    for (const char Char : AText) {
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

std::string TBoardCode::DataLiteral(const std::string &AData)
{
    if (IsUtf8(AData))
        return PythonString(AData);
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

std::string TBoardCode::FillPlaceholders(const std::string &AText)
{
    std::string Text = AText;
    ReplaceAll(Text, "{mod}", "%");
    if (Text.find("@@NOW") != std::string::npos)
        ReplaceAll(Text, "@@NOW", GetBoardDateTime());
    return Text;
}

std::string TBoardCode::EscapeLine(const std::string &APreparedLine)
{
    return FillPlaceholders(do_Escape(APreparedLine));
}

std::string TBoardCode::TemporaryName(const std::string &AFilename)
{
    return AFilename + ".tmp";
}

// Some firmware refuses to rename onto an existing name; the old file then goes first.
std::string TBoardCode::ReplaceFile(const std::string &AFilename)
{
    const std::string Rename = "os.rename(" + PythonString(TemporaryName(AFilename)) + ", " + PythonString(AFilename) + ")\n";
    return "import os\ntry:\n    " + Rename + "except OSError:\n    os.remove(" + PythonString(AFilename) + ")\n    " + Rename;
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
    std::vector<std::string> Entries{do_Line("print(" + PythonString("### System.Start.Upload: " + AFilename, '"') + ")"),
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

TBoardRequest TBoardCode::WriteLn(const std::string &AText)
{
    if (StartsWith(AText, "/list")) {
        std::vector<std::string> Entries{std::string("import os") + LineEnd};
        for (std::string &Entry : do_FixedProgram({"files = os.listdir(\"\")",
                                              "count = 0",
                                              "for f in files:",
                                              "    if f == \"system.run.temp.py\":",
                                              "        continue",
                                              "    count = count + 1",
                                              "    print(f)",
                                              "print(count, \"file(s)\")"}))
            Entries.push_back(std::move(Entry));
        return {true, Entries, true};
    }
    if (StartsWith(AText, "/view")) {
        const std::string Name = do_FileName(AText, 5, true);
        return {true, do_FixedProgram({"print(" + PythonString("### System.Start.View: " + Name, '"') + ")",
                                  "f = open(" + PythonString(Name, '"') + ")",
                                  "while True:",
                                  "    line = f.readline()",
                                  "    if not line:",
                                  "        break",
                                  "    print(\"> \" + line[:-1])",
                                  "f.close()",
                                  "print(\"### System.End.View\")"}),
                true};
    }
    if (StartsWith(AText, "/run"))
        return {true, {"import disk;disk.run(" + PythonString(do_FileName(AText, 4, true)) + ")" + LineEnd}};
    if (StartsWith(AText, "/del"))
        return {false, {"import os; os.remove(" + PythonString(do_FileName(AText, 4, false)) + ")" + LineEnd}};
    return {false, {AText + LineEnd}, IsTransferLine(AText)};
}

bool TBoardCode::IsTransferLine(const std::string &AText)
{
    static const char *const Lines[] = {"import gc; gc.collect()", "turnoff_pins()", "import machine; machine.reset()",
                                        "import os; import flashbdev; os.VfsFat.mkfs(flashbdev.bdev)",
                                        "exec(_codes_)", "r:"};
    static const char *const Beginnings[] = {"_codes_ = ", "e:", "v:", "o:", "w:", "c:"};
    return std::any_of(std::begin(Lines), std::end(Lines), [&](const char *ALine) { return AText == ALine; })
           || std::any_of(std::begin(Beginnings), std::end(Beginnings),
                          [&](const char *ABeginning) { return StartsWith(AText, ABeginning); });
}
