#include "board/BoardCode.h"

#include "board/CodePreparation.h"
#include "core/Sys.h"
#include "support/ZunaLibBase.h"

#include <algorithm>
#include <iterator>

namespace {

void ReplaceAll(std::string &AText, const std::string &AFrom, const std::string &ATo)
{
    for (std::size_t Position = AText.find(AFrom); Position != std::string::npos;
         Position = AText.find(AFrom, Position + ATo.size()))
        AText.replace(Position, AFrom.size(), ATo);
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
            Result += '\\';
            Result += Char;
        } else if (Char == '\n') {
            Result += "\\n";
        } else if (Char == '\r') {
            Result += "\\r";
        } else if (Char == '\t') {
            Result += "\\t";
        } else if (Byte < 0x20 || Byte == 0x7F) {
            static const char Digits[] = "0123456789abcdef";
            Result += "\\x";
            Result += Digits[Byte >> 4];
            Result += Digits[Byte & 0xF];
        } else {
            Result += Char;
        }
    }
    return Result + AQuote;
}

std::string TBoardCode::do_Escape(const std::string &ALine)
{
    std::string Line = ALine;
    ReplaceAll(Line, "\\", "\\\\");
    ReplaceAll(Line, "'", "\\'");
    ReplaceAll(Line, "\t", "\\t");
    return Line;
}

std::string TBoardCode::EscapeLine(const std::string &APreparedLine)
{
    std::string Line = do_Escape(APreparedLine);
    ReplaceAll(Line, "{mod}", "%");
    if (Line.find("@@NOW") != std::string::npos)
        ReplaceAll(Line, "@@NOW", GetBoardDateTime());
    return Line;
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

std::vector<std::string> TBoardCode::SaveToFile(const std::string &AFilename, const std::string &AText)
{
    std::vector<std::string> Entries{"print(" + PythonString("### System.Start.Upload: " + AFilename, '"') + ")" + LineEnd,
                                     "f = open(" + PythonString(AFilename) + ", 'w')" + LineEnd};
    for (const std::string &Line : TCodePreparation::Lines(AText))
        Entries.push_back("f.write('" + EscapeLine(Line) + "\\n')" + LineEnd);
    Entries.push_back(std::string("f.close()") + LineEnd);
    Entries.push_back(std::string("print(\"### System.End.Upload\")") + LineEnd);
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
