#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The programs that write and read a board file through the raw REPL, and the reading of what
// a file read prints. A read prints the file as records, one a line, that survive the wire and
// the output parser: "T" and a piece of UTF-8 text with its backslashes, line ends and the
// bytes the wire or the raw REPL would take (NUL, Ctrl-D, backspace) escaped; "B" and a piece
// in base64; "Z" and a piece deflated on the board (a zlib stream) in base64, from firmware
// that can compress; last "E" with the file's length and the sum of its bytes, to check it
// arrived whole.
class TBoardFile
{
public:
    // What the board inflates with: found once per connection by InflaterProbe().
    enum TInflater { ifUnknown, ifNone, ifDeflate, ifUzlib, ifZlib };

    // How much of a file one program writes, so that no program needs much of the board's memory;
    // compressed, it is also the most the board inflates at a time.
    static constexpr std::size_t PieceSize = 4096;
    // How much of a file one read takes at a time, and one compressed read.
    static constexpr std::size_t ReadSize = 512;
    static constexpr std::size_t CompressedReadSize = 4096;

    // A program that prints the name of the board's inflater module, or an empty line.
    static std::string InflaterProbe();
    // The inflater named by what InflaterProbe() printed.
    static TInflater InflaterFrom(const std::string &AOutput);
    // Files by name and contents.
    using TFiles = std::vector<std::pair<std::string, std::string>>;
    // The programs that write each file under its temporary name and rename it once complete,
    // announced by the markers the echo framing prints. The files' bytes go as one stream in
    // pieces of PieceSize, so small files share a piece; with an inflater, each piece that
    // deflating makes smaller goes deflated and the board inflates it before writing. Pieces
    // and small files share programs, up to ProgramSize bytes of program.
    static constexpr std::size_t ProgramSize = PieceSize + 512;
    static std::vector<std::string> SavePrograms(const TFiles &AFiles, TInflater AInflater = ifNone);
    // The program that prints the file; AAsText sends pieces of UTF-8 as text where the board can
    // tell them (firmware that checks UTF-8), else every piece is base64.
    static std::string ReadProgram(const std::string &AFilename, bool AAsText);
    // The text of a "T" record (without its letter) or of a viewed file's line; none when an
    // escape in it is not one the board writes.
    static std::optional<std::string> Unescape(const std::string &ARecord);
    // The most a read may bring: four times the largest board file system, so that a board (or
    // a program pretending to be one) that sends on and on fills neither memory nor disk.
    static constexpr std::size_t MaxFileBytes = 16 * 1024 * 1024;
    // Why a read's output gave no file.
    enum TDecodeProblem { dpIncomplete, dpTooLarge };
    // The file from what the read printed; none when it is incomplete or damaged, or brings more
    // than MaxFileBytes (told by AProblem, when given), which is seen as soon as it is passed.
    static std::optional<std::string> Decode(const std::string &AOutput, TDecodeProblem *AProblem = nullptr);
};
