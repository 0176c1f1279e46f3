#include "board/CodePreparation.h"

#include "core/Sys.h"
#include "support/ZunaLibBase.h"

namespace {

bool TripleAt(const std::string &ALine, std::size_t AIndex, char AQuote)
{
    return ALine.compare(AIndex, 3, std::string(3, AQuote)) == 0;
}

} // namespace

std::vector<std::string> TCodePreparation::Lines(const std::string &ASource)
{
    std::vector<std::string> Result;
    TState State = psCode;
    for (const std::string &Line : SplitLines(ASource))
        Result.push_back(PrepareLine(Line, State));
    return Result;
}

std::string TCodePreparation::PrepareLine(const std::string &ALine, TState &AState)
{
    // Blanks at the start of a line inside a string are the string's own text.
    const std::string Line = AState == psCode ? TabifyIndent(ALine) : ALine;
    std::string Result;
    Result.reserve(Line.size());
    bool EndsInBackslash = false;
    for (std::size_t Index = 0; Index < Line.size();) {
        const char Char = Line[Index];
        std::size_t Length = 1;
        if (Char == '\\') {
            // A backslash takes the next character with it: an escaped quote ends no string.
            EndsInBackslash = Index + 1 == Line.size();
            Length = 2;
        } else if (AState == psCode) {
            if (Char == '#')
                break;
            if (Char == '\'' || Char == '"') {
                const bool Triple = TripleAt(Line, Index, Char);
                Length = Triple ? 3 : 1;
                AState = Char == '\'' ? (Triple ? psTripleSingle : psSingle) : (Triple ? psTripleDouble : psDouble);
            }
        } else if (AState == psSingle || AState == psDouble) {
            if (Char == (AState == psSingle ? '\'' : '"'))
                AState = psCode;
        } else if (TripleAt(Line, Index, AState == psTripleSingle ? '\'' : '"')) {
            Length = 3;
            AState = psCode;
        }
        Result.append(Line, Index, Length);
        Index += Length;
    }
    // A one-quote string goes on to the next line only behind a backslash at the line's end.
    if ((AState == psSingle || AState == psDouble) && !EndsInBackslash)
        AState = psCode;
    return Result;
}
