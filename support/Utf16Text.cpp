/*
 * Converts between UTF-8 and UTF-16 in one pass each way. DecodeAt checks one UTF-8 form at a
 * time, and Utf8ToUtf16 writes U+FFFD and steps one byte past anything it rejects. AppendUtf8
 * encodes one code point, and Utf16ToUtf8 joins surrogate pairs before encoding and writes '?' for
 * a lone half.
 */
#include "support/Utf16Text.h"

#include <cstddef>
#include <cstdint>

namespace {

bool IsContinuation(std::uint8_t AByte)
{
    // Continuation bytes have the bit pattern 10xxxxxx.
    return (AByte & 0xC0) == 0x80;
}

// The character whose UTF-8 form starts at APos, and that form's length; a length of 0 when no
// whole, shortest form of a character other than a surrogate starts there.
std::size_t DecodeAt(const std::string &AText, std::size_t APos, char32_t &ACharacter)
{
    const auto Byte = [&](std::size_t AIndex) { return static_cast<std::uint8_t>(AText[APos + AIndex]); };
    const std::uint8_t Lead = Byte(0);
    std::size_t Length = 0;
    char32_t Lowest = 0;
    if (Lead < 0x80) {
        ACharacter = Lead;
        return 1;
    }
    if ((Lead & 0xE0) == 0xC0) {
        Length = 2;
        Lowest = 0x80;
        ACharacter = Lead & 0x1F;
    } else if ((Lead & 0xF0) == 0xE0) {
        Length = 3;
        Lowest = 0x800;
        ACharacter = Lead & 0x0F;
    } else if ((Lead & 0xF8) == 0xF0) {
        Length = 4;
        Lowest = 0x10000;
        ACharacter = Lead & 0x07;
    } else {
        return 0;
    }
    // The length check comes before any continuation byte is read, so a form cut off by the end of
    // the text is rejected without indexing past it.
    if (APos + Length > AText.size())
        return 0;
    for (std::size_t Index = 1; Index < Length; ++Index) {
        if (!IsContinuation(Byte(Index)))
            return 0;
        ACharacter = (ACharacter << 6) | (Byte(Index) & 0x3F);
    }
    const bool Surrogate = ACharacter >= 0xD800 && ACharacter <= 0xDFFF;
    // Rejects overlong forms: C0 80 decodes to 0, below the lowest two-byte value 0x80, so it
    // yields length 0 rather than a NUL.
    return ACharacter < Lowest || ACharacter > 0x10FFFF || Surrogate ? 0 : Length;
}

void AppendUtf8(std::string &AText, char32_t ACharacter)
{
    const auto Put = [&](char32_t AValue) { AText += static_cast<char>(AValue); };
    if (ACharacter < 0x80) {
        Put(ACharacter);
    } else if (ACharacter < 0x800) {
        Put(0xC0 | (ACharacter >> 6));
        Put(0x80 | (ACharacter & 0x3F));
    } else if (ACharacter < 0x10000) {
        Put(0xE0 | (ACharacter >> 12));
        Put(0x80 | ((ACharacter >> 6) & 0x3F));
        Put(0x80 | (ACharacter & 0x3F));
    } else {
        Put(0xF0 | (ACharacter >> 18));
        Put(0x80 | ((ACharacter >> 12) & 0x3F));
        Put(0x80 | ((ACharacter >> 6) & 0x3F));
        Put(0x80 | (ACharacter & 0x3F));
    }
}

bool IsHighSurrogate(char16_t AUnit)
{
    return AUnit >= 0xD800 && AUnit <= 0xDBFF;
}

bool IsLowSurrogate(char16_t AUnit)
{
    return AUnit >= 0xDC00 && AUnit <= 0xDFFF;
}

} // namespace

std::u16string Utf8ToUtf16(const std::string &AText)
{
    std::u16string Result;
    // Each byte yields at most one unit, except a four-byte form, which yields two, so the byte
    // count bounds the result.
    Result.reserve(AText.size());
    for (std::size_t Pos = 0; Pos < AText.size();) {
        char32_t Character = 0;
        const std::size_t Length = DecodeAt(AText, Pos, Character);
        if (Length == 0) {
            Result += u'\xFFFD';
            // Only the lead byte is skipped, so the next byte is judged on its own: a truncated E2
            // 82 at the end gives two U+FFFD.
            ++Pos;
            continue;
        }
        Pos += Length;
        if (Character < 0x10000) {
            Result += static_cast<char16_t>(Character);
        } else {
            // Splits into a surrogate pair: for U+1F600 the offset 0xF600 gives high 0xD800+0x3D =
            // 0xD83D and low 0xDC00+0x200 = 0xDE00.
            Result += static_cast<char16_t>(0xD800 + ((Character - 0x10000) >> 10));
            Result += static_cast<char16_t>(0xDC00 + ((Character - 0x10000) & 0x3FF));
        }
    }
    return Result;
}

std::string Utf16ToUtf8(const std::u16string &AText)
{
    std::string Result;
    Result.reserve(AText.size() * 3);
    for (std::size_t Pos = 0; Pos < AText.size(); ++Pos) {
        const char16_t Unit = AText[Pos];
        if (IsHighSurrogate(Unit) && Pos + 1 < AText.size() && IsLowSurrogate(AText[Pos + 1])) {
            AppendUtf8(Result, 0x10000 + ((static_cast<char32_t>(Unit - 0xD800) << 10) | (AText[Pos + 1] - 0xDC00)));
            ++Pos;
        } else if (IsHighSurrogate(Unit) || IsLowSurrogate(Unit)) {
            Result += '?';
        } else {
            AppendUtf8(Result, Unit);
        }
    }
    return Result;
}
