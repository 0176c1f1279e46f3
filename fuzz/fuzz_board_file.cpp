#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "board/BoardFile.h"
#include "board/Deflate.h"

// What a board prints for a read is untrusted: any text decodes to a file or to nothing, and
// a deflated record never yields more than a piece. Any bytes written as compressed pieces come
// back through the same inflating, byte for byte.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
    const std::string Data(reinterpret_cast<const char *>(AData), ASize);
    TBoardFile::Decode(Data);
    if (const std::optional<std::string> Inflated = TDeflate::Inflate(Data, TBoardFile::CompressedReadSize);
        Inflated && Inflated->size() > TBoardFile::CompressedReadSize)
        abort();
    if (TDeflate::Inflate(TDeflate::Compress(Data), Data.size()) != Data)
        abort();
    return 0;
}
