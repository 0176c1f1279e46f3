#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "board/BoardCode.h"
#include "board/CodePreparation.h"
#include "core/PromptLine.h"
#include "support/ZunaLibBase.h"

namespace {

void AppendUtf8(std::string &AText, char32_t ACodePoint)
{
    if (ACodePoint < 0x80) {
        AText += static_cast<char>(ACodePoint);
    } else if (ACodePoint < 0x800) {
        AText += static_cast<char>(0xC0 | ACodePoint >> 6);
        AText += static_cast<char>(0x80 | (ACodePoint & 0x3F));
    } else if (ACodePoint < 0x10000) {
        AText += static_cast<char>(0xE0 | ACodePoint >> 12);
        AText += static_cast<char>(0x80 | (ACodePoint >> 6 & 0x3F));
        AText += static_cast<char>(0x80 | (ACodePoint & 0x3F));
    } else {
        AText += static_cast<char>(0xF0 | ACodePoint >> 18);
        AText += static_cast<char>(0x80 | (ACodePoint >> 12 & 0x3F));
        AText += static_cast<char>(0x80 | (ACodePoint >> 6 & 0x3F));
        AText += static_cast<char>(0x80 | (ACodePoint & 0x3F));
    }
}

char32_t Hex(const std::string &ALiteral, std::size_t AAt, std::size_t ADigits)
{
    if (AAt + ADigits > ALiteral.size())
        abort();
    for (std::size_t Index = 0; Index < ADigits; ++Index)
        if (!std::isxdigit(static_cast<unsigned char>(ALiteral[AAt + Index])))
            abort();
    return static_cast<char32_t>(std::stoul(ALiteral.substr(AAt, ADigits), nullptr, 16));
}

// What the board's Python makes of the inside of a single-quoted literal typed at its prompt:
// the prompt keeps printable ASCII only, so nothing else may occur, nor a bare quote; only the
// escapes the link writes. A text literal gives UTF-8, a bytes literal (ABytes) its bytes.
std::string Decoded(const std::string &ALiteral, bool ABytes = false)
{
    std::string Text;
    for (std::size_t At = 0; At < ALiteral.size(); ++At) {
        const char Char = ALiteral[At];
        if (Char == '\'' || static_cast<unsigned char>(Char) < 32 || static_cast<unsigned char>(Char) > 126)
            abort();
        if (Char != '\\') {
            Text += Char;
            continue;
        }
        if (++At == ALiteral.size())
            abort();
        switch (ALiteral[At]) {
        case '\\':
            Text += '\\';
            break;
        case '\'':
            Text += '\'';
            break;
        case 't':
            Text += '\t';
            break;
        case 'n':
            Text += '\n';
            break;
        case 'r':
            Text += '\r';
            break;
        case 'x': {
            const char32_t Value = Hex(ALiteral, At + 1, 2);
            if (ABytes)
                Text += static_cast<char>(Value);
            else
                AppendUtf8(Text, Value);
            At += 2;
            break;
        }
        case 'u':
        case 'U': {
            const std::size_t Digits = ALiteral[At] == 'u' ? 4 : 8;
            if (ABytes)
                abort();
            AppendUtf8(Text, Hex(ALiteral, At + 1, Digits));
            At += Digits;
            break;
        }
        default:
            abort();
        }
    }
    return Text;
}

bool IsUtf8(const std::string &AText)
{
    for (std::size_t At = 0; At < AText.size();) {
        char32_t CodePoint = 0;
        std::size_t Length = 1;
        if (!TPromptLine::Decode(AText, At, CodePoint, Length))
            return false;
        At += Length;
    }
    return true;
}

// The file the board writes from the echo framing's lines: every write's literal, in order.
std::string SavedData(const std::vector<std::string> &AEntries)
{
    const std::string Head = "_ = f.write(";
    const std::string Tail = std::string(")") + TBoardCode::LineEnd;
    std::string Data;
    for (const std::string &Entry : AEntries) {
        for (const char Char : Entry.substr(0, Entry.size() - 2))
            if (static_cast<unsigned char>(Char) < 32 || static_cast<unsigned char>(Char) > 126)
                abort();
        if (!Entry.starts_with(Head))
            continue;
        if (!Entry.ends_with(Tail))
            abort();
        std::string Literal = Entry.substr(Head.size(), Entry.size() - Head.size() - Tail.size());
        const bool Bytes = Literal.starts_with("b");
        if (Bytes)
            Literal.erase(0, 1);
        if (Literal.size() < 2 || Literal.front() != '\'' || Literal.back() != '\'')
            abort();
        Data += Decoded(Literal.substr(1, Literal.size() - 2), Bytes);
    }
    return Data;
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

// The program the board rebuilds from the framed lines is the source, characters beyond ASCII
// included (the framing types them as escapes, since the prompt keeps ASCII only): one line for each source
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
        if ((InString || Kept(Lines[Index])) && IsUtf8(Lines[Index]) && Board[Index] != Lines[Index])
            abort();
    }
    // A file written in echo framing comes back byte for byte, whatever its bytes.
    if (SavedData(TBoardCode::SaveToFile("f.py", Text)) != Text)
        abort();
    // A line made ready for the prompt is printable ASCII, and each of its string literals,
    // escapes read, holds what the line held there.
    const std::string FirstLine = Lines.empty() ? std::string() : Lines.front();
    const TPromptLine::TResult Typed = TPromptLine::Prepare(FirstLine);
    if (Typed.Ok() && !TPromptLine::IsAscii(Typed.Line))
        abort();
    if (Typed.Ok() && IsUtf8(FirstLine) && FirstLine.find('#') == std::string::npos && TPromptLine::IsAscii(FirstLine)
        && Typed.Line != FirstLine)
        abort();
    return 0;
}
