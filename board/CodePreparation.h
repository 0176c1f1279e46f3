#pragma once

#include <string>
#include <vector>

// Prepares a program's lines for the board's prompt: leading groups of four blanks become tabs
// and a trailing comment is cut. It follows Python's string literals from line to line, so a
// line that begins inside a triple-quoted string, or inside a string continued by a backslash
// at the end of the line before, keeps its blanks, and a '#' inside any string stays.
class TCodePreparation
{
public:
    // Where a line begins: in code, or inside a string that an earlier line opened.
    enum TState { psCode, psSingle, psDouble, psTripleSingle, psTripleDouble };

    // Every line of ASource, prepared; one line out for each line in, so line numbers hold.
    static std::vector<std::string> Lines(const std::string &ASource);
    // One line that begins in AState; AState becomes the state the next line begins in.
    static std::string PrepareLine(const std::string &ALine, TState &AState);
};
