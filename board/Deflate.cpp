/*
 * Wraps zlib for whole buffers. Compress deflates all input in one Z_FINISH call into a buffer
 * sized by deflateBound. Inflate drains a stream through a 16 KiB buffer and accepts only a
 * complete stream, with no trailing bytes, within a size cap.
 */
#include "board/Deflate.h"

#include <zlib.h>

#include <stdexcept>

namespace {

Bytef *Bytes(const std::string &AText)
{
    return reinterpret_cast<Bytef *>(const_cast<char *>(AText.data()));
}

} // namespace

std::string TDeflate::Compress(const std::string &AData)
{
    z_stream Stream{};
    if (deflateInit2(&Stream, Z_BEST_COMPRESSION, Z_DEFLATED, WindowBits, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("zlib could not start compressing");
    // deflateBound leaves room for the whole output, so the single deflate call below is expected
    // to reach Z_STREAM_END.
    std::string Result(deflateBound(&Stream, static_cast<uLong>(AData.size())), '\0');
    Stream.next_in = Bytes(AData);
    Stream.avail_in = static_cast<uInt>(AData.size());
    Stream.next_out = Bytes(Result);
    Stream.avail_out = static_cast<uInt>(Result.size());
    const int Status = deflate(&Stream, Z_FINISH);
    Result.resize(Stream.total_out);
    deflateEnd(&Stream);
    if (Status != Z_STREAM_END)
        throw std::runtime_error("zlib could not compress the data");
    return Result;
}

std::optional<std::string> TDeflate::Inflate(const std::string &AStream, std::size_t AMaxSize)
{
    z_stream Stream{};
    if (inflateInit(&Stream) != Z_OK)
        return std::nullopt;
    Stream.next_in = Bytes(AStream);
    Stream.avail_in = static_cast<uInt>(AStream.size());
    std::string Result;
    char Buffer[16384];
    int Status = Z_OK;
    // The loop ends on Z_STREAM_END, on an error, or on Z_BUF_ERROR when truncated input allows no
    // progress. The cap is checked only after a chunk is appended, so Result can pass AMaxSize by
    // up to one chunk before the break.
    while (Status == Z_OK) {
        Stream.next_out = reinterpret_cast<Bytef *>(Buffer);
        Stream.avail_out = sizeof Buffer;
        Status = inflate(&Stream, Z_NO_FLUSH);
        Result.append(Buffer, sizeof Buffer - Stream.avail_out);
        if (Result.size() > AMaxSize)
            break;
    }
    const bool Whole = Status == Z_STREAM_END && Stream.avail_in == 0 && Result.size() <= AMaxSize;
    inflateEnd(&Stream);
    if (!Whole)
        return std::nullopt;
    return Result;
}
