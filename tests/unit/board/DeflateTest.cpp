#include "board/Deflate.h"

#include "common/RandomBytes.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

// What is compressed comes back byte for byte, and its header asks the board for no more than a
// 4 KiB window (CINFO 4 in the zlib header's first byte).
TEST(Deflate, CompressedDataInflatesToTheSameBytes)
{
    const struct {
        const char *Name;
        std::string Data;
    } Cases[] = {
        {"Empty", ""},
        {"Text", "for i in range(10):\n    print('보드', i)\n"},
        {"Repeated", std::string(4096, 'x')},
        {"Random", RandomBytes(4096)},
        {"Nul", std::string(100, '\0')},
    };
    for (const auto &Case : Cases) {
        const std::string Stream = TDeflate::Compress(Case.Data);
        ASSERT_GE(Stream.size(), 2u) << Case.Name;
        EXPECT_EQ(static_cast<unsigned char>(Stream[0]), 0x48) << Case.Name;
        EXPECT_EQ(TDeflate::Inflate(Stream, Case.Data.size()), Case.Data) << Case.Name;
    }
    EXPECT_LT(TDeflate::Compress(std::string(4096, 'x')).size(), 100u);
}

// What the board sends is checked: a damaged, cut or lengthened stream gives nothing, and so
// does one that would grow beyond what a piece can hold.
TEST(Deflate, OnlyAWholeSoundStreamWithinTheLimitInflates)
{
    const std::string Data = "print('hello')\n" + std::string(1000, 'a');
    const std::string Stream = TDeflate::Compress(Data);
    std::string Damaged = Stream;
    Damaged[Damaged.size() / 2] ^= 0x55;
    const struct {
        const char *Name;
        std::string Stream;
        std::size_t Limit;
    } Cases[] = {
        {"Damaged", Damaged, Data.size()},
        {"Cut", Stream.substr(0, Stream.size() - 3), Data.size()},
        {"Trailing", Stream + "x", Data.size()},
        {"NotZlib", "hello", 100},
        {"Empty", "", 100},
        {"OverTheLimit", Stream, Data.size() - 1},
        {"Bomb", TDeflate::Compress(std::string(10 * 1024 * 1024, '\0')), 4096},
    };
    for (const auto &Case : Cases)
        EXPECT_EQ(TDeflate::Inflate(Case.Stream, Case.Limit), std::nullopt) << Case.Name;
}
