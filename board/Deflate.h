#pragma once

#include <cstddef>
#include <optional>
#include <string>

// zlib streams for the board: what the computer compresses the board inflates with its own
// uzlib or deflate module, and what the board compresses the computer inflates.
class TDeflate
{
public:
    // A piece of at most this many bytes never refers further back than the window, so the
    // board's inflater needs no more memory than this for it.
    static constexpr int WindowBits = 12;

    // AData as a zlib stream (header, deflated data, Adler-32) with a 4 KiB window, at the
    // highest compression.
    static std::string Compress(const std::string &AData);
    // The data of a whole zlib stream; none when it is damaged, incomplete, followed by more,
    // or would grow beyond AMaxSize bytes.
    static std::optional<std::string> Inflate(const std::string &AStream, std::size_t AMaxSize);
};
