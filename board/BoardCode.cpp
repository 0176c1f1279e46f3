#include "board/BoardCode.h"

#include "core/Sys.h"
#include "support/ZunaLibBase.h"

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

std::string TBoardCode::StripComment(const std::string &ALine)
{
    enum { Outside, InSingle, InDouble } State = Outside;
    std::string Result;
    for (std::size_t Index = 0; Index < ALine.size(); ++Index) {
        const char Char = ALine[Index];
        if (Char == '\\') {
            Result += ALine.substr(Index, 2);
            ++Index;
        } else if (State == Outside && Char == '#') {
            break;
        } else {
            if (State == Outside && Char == '"')
                State = InDouble;
            else if (State == Outside && Char == '\'')
                State = InSingle;
            else if ((State == InSingle && Char == '\'') || (State == InDouble && Char == '"'))
                State = Outside;
            Result += Char;
        }
    }
    return Result;
}

// The comment is cut before any escaping, while the quotes still show where strings are.
std::string TBoardCode::PrepareLine(const std::string &ALine)
{
    std::string Line = StripComment(TabifyIndent(ALine));
    ReplaceAll(Line, "\\", "\\\\");
    ReplaceAll(Line, "'", "\\'");
    ReplaceAll(Line, "\t", "\\t");
    ReplaceAll(Line, "{mod}", "%");
    if (Line.find("@@NOW") != std::string::npos)
        ReplaceAll(Line, "@@NOW", GetBoardDateTime());
    return Line;
}

std::string TBoardCode::do_Wrap(const std::string &APreparedLine)
{
    return "_codes_ = _codes_ + '" + APreparedLine + "\\n'" + LineEnd;
}

std::vector<std::string> TBoardCode::do_Program(const std::vector<std::string> &AFixedLines)
{
    std::vector<std::string> Entries{std::string("_codes_ = ''") + LineEnd};
    for (const std::string &Line : AFixedLines)
        Entries.push_back(do_Wrap(Line));
    Entries.push_back(std::string("exec(_codes_)") + LineEnd);
    return Entries;
}

std::vector<std::string> TBoardCode::RunCode(const std::string &AText)
{
    std::vector<std::string> Lines;
    for (const std::string &Line : SplitLines(AText))
        Lines.push_back(PrepareLine(Line));
    return do_Program(Lines);
}

std::vector<std::string> TBoardCode::SaveToFile(const std::string &AFilename, const std::string &AText)
{
    std::vector<std::string> Entries{"print(\"### System.Start.Upload: " + AFilename + "\")" + LineEnd,
                                     "f = open('" + AFilename + "', 'w')" + LineEnd};
    for (const std::string &Line : SplitLines(AText))
        Entries.push_back("f.write('" + PrepareLine(Line) + "\\n')" + LineEnd);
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
        for (std::string &Entry : do_Program({"files = os.listdir(\"\")",
                                              "count = 0",
                                              "for f in files:",
                                              "    if f == \"system.run.temp.py\":",
                                              "        continue",
                                              "    count = count + 1",
                                              "    print(f)",
                                              "print(count, \"file(s)\")"}))
            Entries.push_back(std::move(Entry));
        return {true, Entries};
    }
    if (StartsWith(AText, "/view")) {
        const std::string Name = do_FileName(AText, 5, true);
        return {true, do_Program({"print(\"### System.Start.View: " + Name + "\")",
                                  "f = open(\"" + Name + "\")",
                                  "while True:",
                                  "    line = f.readline()",
                                  "    if not line:",
                                  "        break",
                                  "    print(\"> \" + line[:-1])",
                                  "f.close()",
                                  "print(\"### System.End.View\")"})};
    }
    if (StartsWith(AText, "/run"))
        return {true, {"import disk;disk.run('" + do_FileName(AText, 4, true) + "')" + LineEnd}};
    if (StartsWith(AText, "/del"))
        return {false, {"import os; os.remove('" + do_FileName(AText, 4, false) + "')" + LineEnd}};
    return {false, {AText + LineEnd}};
}
