#pragma once

#include <cstddef>
#include <string>

// Makes a line typed at the board's normal prompt arrive as written. That prompt's line editor
// keeps printable ASCII only and drops every other byte unechoed, so a character beyond ASCII
// inside a text in quotes is written as the escape with the same meaning, a comment that holds
// one is left out, and a line that holds one anywhere else (a name, a raw or bytes literal)
// cannot be typed at all: the caller tells the student instead of sending it damaged.
class TPromptLine
{
public:
    // Where a line begins: in code, or inside a string that an earlier line opened.
    struct TState {
        char Quote = 0; // the open string's quote, or 0 in code
        bool Triple = false;
        bool Raw = false;
        bool Bytes = false;
    };
    struct TResult {
        std::string Line;
        // The character that cannot be typed, empty when the line can go.
        std::string Refused;
        bool Ok() const { return Refused.empty(); }
    };

    // One line that begins in AState; AState becomes the state the next line begins in.
    static TResult Prepare(const std::string &ALine, TState &AState);
    static TResult Prepare(const std::string &ALine);
    // The sentence for the student about a refused line, in the interface language.
    static std::string RefusedText(const TResult &AResult, const std::string &ALine);

    static bool IsAscii(const std::string &AText);
    // The UTF-8 character at AAt: its code point and byte length; a byte that starts no valid
    // character answers false (with length 1).
    static bool Decode(const std::string &AText, std::size_t AAt, char32_t &ACodePoint, std::size_t &ALength);
    // The Python string escape for a code point: \uXXXX, or \UXXXXXXXX beyond the first plane.
    static std::string Escape(char32_t ACodePoint);
};
