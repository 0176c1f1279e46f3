#include "core/PromptLine.h"

#include "core/MultiLanguage.h"

namespace {

bool IsNameChar(unsigned char AChar)
{
    return AChar >= 0x80 || AChar == '_' || (AChar >= '0' && AChar <= '9') || (AChar >= 'a' && AChar <= 'z')
           || (AChar >= 'A' && AChar <= 'Z');
}

// The prefix letters (r, b, u, f in either case) right before a quote at AQuoteAt, when they
// make a string prefix rather than the end of a name.
std::string PrefixBefore(const std::string &ALine, std::size_t AQuoteAt)
{
    std::size_t Start = AQuoteAt;
    while (Start > 0 && AQuoteAt - Start < 2 && std::string("rRbBuUfF").find(ALine[Start - 1]) != std::string::npos)
        --Start;
    if (Start > 0 && IsNameChar(static_cast<unsigned char>(ALine[Start - 1])))
        return {};
    return ALine.substr(Start, AQuoteAt - Start);
}

} // namespace

bool TPromptLine::IsAscii(const std::string &AText)
{
    for (const char Char : AText)
        if (static_cast<unsigned char>(Char) >= 0x80)
            return false;
    return true;
}

bool TPromptLine::Decode(const std::string &AText, std::size_t AAt, char32_t &ACodePoint, std::size_t &ALength)
{
    const auto Lead = static_cast<unsigned char>(AText[AAt]);
    ALength = 1;
    ACodePoint = Lead;
    if (Lead < 0x80)
        return true;
    // 0xF5 and above, 0xC0, 0xC1 and lone continuation bytes start no character.
    const std::size_t Length = Lead >= 0xF5 ? 0 : Lead >= 0xF0 ? 4 : Lead >= 0xE0 ? 3 : Lead >= 0xC2 ? 2 : 0;
    if (Length == 0 || AAt + Length > AText.size())
        return false;
    char32_t CodePoint = Lead & (0x7F >> Length);
    for (std::size_t Index = 1; Index < Length; ++Index) {
        const auto Next = static_cast<unsigned char>(AText[AAt + Index]);
        if ((Next & 0xC0) != 0x80)
            return false;
        CodePoint = CodePoint << 6 | (Next & 0x3F);
    }
    // Overlong forms, surrogates and code points beyond Unicode are no characters.
    static const char32_t Least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (CodePoint < Least[Length] || CodePoint > 0x10FFFF || (CodePoint >= 0xD800 && CodePoint <= 0xDFFF))
        return false;
    ACodePoint = CodePoint;
    ALength = Length;
    return true;
}

std::string TPromptLine::Escape(char32_t ACodePoint)
{
    static const char Digits[] = "0123456789abcdef";
    const int Width = ACodePoint > 0xFFFF ? 8 : 4;
    std::string Result = Width == 8 ? "\\U" : "\\u";
    for (int Shift = (Width - 1) * 4; Shift >= 0; Shift -= 4)
        Result += Digits[(ACodePoint >> Shift) & 0xF];
    return Result;
}

TPromptLine::TResult TPromptLine::Prepare(const std::string &ALine)
{
    TState State;
    return Prepare(ALine, State);
}

TPromptLine::TResult TPromptLine::Prepare(const std::string &ALine, TState &AState)
{
    TResult Result;
    std::string &Line = Result.Line;
    bool EndsInBackslash = false;
    for (std::size_t At = 0; At < ALine.size();) {
        const char Char = ALine[At];
        char32_t CodePoint = 0;
        std::size_t Length = 1;
        const bool Valid = Decode(ALine, At, CodePoint, Length);
        EndsInBackslash = false;
        if (AState.Quote == 0) {
            if (Char == '#') {
                const std::string Comment = ALine.substr(At);
                if (IsAscii(Comment))
                    Line += Comment;
                else
                    // The comment goes, and with it the blanks that led to it.
                    Line.erase(Line.find_last_not_of(" \t") + 1);
                break;
            }
            if (CodePoint >= 0x80 || !Valid) {
                Result.Refused = ALine.substr(At, Length);
                return Result;
            }
            if (Char == '\'' || Char == '"') {
                const std::string Prefix = PrefixBefore(ALine, At);
                AState.Triple = ALine.compare(At, 3, std::string(3, Char)) == 0;
                AState.Quote = Char;
                AState.Raw = Prefix.find_first_of("rR") != std::string::npos;
                AState.Bytes = Prefix.find_first_of("bB") != std::string::npos;
                Length = AState.Triple ? 3 : 1;
            }
            Line.append(ALine, At, Length);
            At += Length;
            continue;
        }
        // Inside a string.
        if (CodePoint >= 0x80 || !Valid) {
            // A raw or bytes literal has no escape that gives the character back.
            if (AState.Raw || AState.Bytes || !Valid) {
                Result.Refused = ALine.substr(At, Length);
                return Result;
            }
            Line += Escape(CodePoint);
            At += Length;
            continue;
        }
        if (Char == '\\') {
            EndsInBackslash = At + 1 == ALine.size();
            if (At + 1 < ALine.size()) {
                char32_t Next = 0;
                std::size_t NextLength = 1;
                const bool NextValid = Decode(ALine, At + 1, Next, NextLength);
                if (Next >= 0x80 || !NextValid) {
                    if (AState.Raw || AState.Bytes || !NextValid) {
                        Result.Refused = ALine.substr(At + 1, NextLength);
                        return Result;
                    }
                    // A backslash before a character that starts no escape stands for itself.
                    Line += "\\\\" + Escape(Next);
                    At += 1 + NextLength;
                    continue;
                }
            }
            Line.append(ALine, At, 2);
            At += 2;
            continue;
        }
        if (Char == AState.Quote && (!AState.Triple || ALine.compare(At, 3, std::string(3, Char)) == 0)) {
            Length = AState.Triple ? 3 : 1;
            AState.Quote = 0;
        }
        Line.append(ALine, At, Length);
        At += Length;
    }
    // A one-quote string goes on to the next line only behind a backslash at the line's end.
    if (AState.Quote != 0 && !AState.Triple && !EndsInBackslash)
        AState.Quote = 0;
    return Result;
}

std::string TPromptLine::RefusedText(const TResult &AResult, const std::string &ALine)
{
    return FillPlaces(GetLanguageString("PromptRefused"), {AResult.Refused, ALine});
}
