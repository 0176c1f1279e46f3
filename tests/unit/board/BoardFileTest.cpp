#include "board/BoardFile.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// A file of the backslash, "a", a line feed and the byte 255: four bytes that sum to 454.
const std::string Whole = "T\\\\a\\n\r\nB/w==\r\nE4 454\r\n";

struct TDecodeCase {
    const char *Name;
    std::string Output;
    std::optional<std::string> File;
};

class BoardFileDecode : public ::testing::TestWithParam<TDecodeCase> {};

} // namespace

// What a read printed gives the file back only when every record is sound and the length and
// the sum of the bytes agree.
TEST_P(BoardFileDecode, GivesTheFileOnlyWhenItArrivedWhole)
{
    EXPECT_EQ(TBoardFile::Decode(GetParam().Output), GetParam().File);
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, BoardFileDecode,
    ::testing::Values(TDecodeCase{"Whole", Whole, std::string("\\a\n\xff")},
                      TDecodeCase{"Empty", "E0 0\r\n", std::string()},
                      TDecodeCase{"EscapedControls", "T\\0\\4\\b\\r\nE4 25\r\n", std::string("\0\4\b\r", 4)},
                      TDecodeCase{"NoEnd", "T\\\\a\\n\r\nB/w==\r\n", std::nullopt},
                      TDecodeCase{"LineLost", "T\\\\a\\n\r\nE4 454\r\n", std::nullopt},
                      TDecodeCase{"ByteChanged", "T\\\\b\\n\r\nB/w==\r\nE4 454\r\n", std::nullopt},
                      TDecodeCase{"UnknownEscape", "T\\q\r\nE1 113\r\n", std::nullopt},
                      TDecodeCase{"BadBase64", "B*==\r\nE1 255\r\n", std::nullopt},
                      TDecodeCase{"OtherLine", "Traceback (most recent call last):\r\nE0 0\r\n", std::nullopt}),
    [](const ::testing::TestParamInfo<TDecodeCase> &AInfo) { return AInfo.param.Name; });

// A piece of a file never ends inside a character, so text stays text across pieces.
TEST(BoardFile, SavePiecesEndOnWholeCharacters)
{
    // One byte ahead, so that a piece of PieceSize bytes would end inside a character.
    std::string Text = "a";
    while (Text.size() < TBoardFile::PieceSize * 2)
        Text += "보";
    const auto Programs = TBoardFile::SavePrograms("k.py", Text);
    ASSERT_GT(Programs.size(), 2u);
    for (std::size_t Index = 1; Index + 1 < Programs.size(); ++Index)
        EXPECT_TRUE(Programs[Index].starts_with("_vemto_file.write('")) << Programs[Index].substr(0, 40);
}
