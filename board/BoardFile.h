#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// The programs that write and read a board file through the raw REPL, and the reading of what
// a file read prints. A read prints the file as records, one a line, that survive the wire and
// the output parser: "T" and a piece of UTF-8 text with its backslashes, line ends and the
// bytes the wire or the raw REPL would take (NUL, Ctrl-D, backspace) escaped; "B" and a piece
// in base64; last "E" with the file's length and the sum of its bytes, to check it arrived whole.
class TBoardFile
{
public:
    // How much of a file one program writes, so that no program needs much of the board's memory.
    static constexpr std::size_t PieceSize = 4096;
    // How much of a file one read takes at a time.
    static constexpr std::size_t ReadSize = 512;

    // The programs that write AData under the file's temporary name and rename it once
    // complete, announced by the markers the echo framing prints.
    static std::vector<std::string> SavePrograms(const std::string &AFilename, const std::string &AData);
    // The program that prints the file; AAsText sends pieces of UTF-8 as text where the board can
    // tell them (firmware that checks UTF-8), else every piece is base64.
    static std::string ReadProgram(const std::string &AFilename, bool AAsText);
    // The text of a "T" record (without its letter) or of a viewed file's line; none when an
    // escape in it is not one the board writes.
    static std::optional<std::string> Unescape(const std::string &ARecord);
    // The file from what the read printed; none when it is incomplete or damaged.
    static std::optional<std::string> Decode(const std::string &AOutput);
};
