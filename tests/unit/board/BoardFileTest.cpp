#include "board/BoardFile.h"

#include "board/Deflate.h"
#include "common/RandomBytes.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

namespace {

// A "Z" record: the piece deflated, in base64.
std::string Deflated(const std::string &APiece)
{
    return "Z" + QByteArray::fromStdString(TDeflate::Compress(APiece)).toBase64().toStdString() + "\r\n";
}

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
                      TDecodeCase{"OtherLine", "Traceback (most recent call last):\r\nE0 0\r\n", std::nullopt},
                      TDecodeCase{"Deflated", Deflated("aaaa") + "B/w==\r\nE5 643\r\n", std::string("aaaa\xff")},
                      TDecodeCase{"DeflatedDamaged", "ZeJxLTExMBAADzgGG\r\nE4 388\r\n", std::nullopt},
                      TDecodeCase{"DeflatedTooLarge", Deflated(std::string(TBoardFile::CompressedReadSize + 1, 'a')) + "E4097 397409\r\n",
                                  std::nullopt}),
    [](const ::testing::TestParamInfo<TDecodeCase> &AInfo) { return AInfo.param.Name; });

// A piece of a file never ends inside a character, so text stays text across pieces.
TEST(BoardFile, SavePiecesEndOnWholeCharacters)
{
    // One byte ahead, so that a piece of PieceSize bytes would end inside a character.
    std::string Text = "a";
    while (Text.size() < TBoardFile::PieceSize * 2)
        Text += "보";
    std::string Programs;
    for (const std::string &Program : TBoardFile::SavePrograms({{"k.py", Text}}))
        Programs += Program;
    std::size_t TextPieces = 0;
    for (auto At = Programs.find("_vemto_file.write('"); At != std::string::npos; At = Programs.find("_vemto_file.write('", At + 1))
        ++TextPieces;
    EXPECT_EQ(TextPieces, 3u);
    EXPECT_EQ(Programs.find("_vemto_file.write(b'"), std::string::npos);
}

// With an inflater a piece goes deflated where that makes the program shorter, and as it is
// where deflating would make it longer; small files share programs, and no program but one
// holding a single piece is longer than ProgramSize.
TEST(BoardFile, SaveProgramsDeflateOnlyPiecesThatShrink)
{
    std::string Text;
    for (int Line = 0; Text.size() < 3 * TBoardFile::PieceSize; ++Line)
        Text += "value_" + std::to_string(Line) + " = " + std::to_string(Line * 7) + "\n";
    const TBoardFile::TFiles Files{{"text.py", Text}, {"random.bin", RandomBytes(TBoardFile::PieceSize)}, {"a.py", "a = 1\n"}, {"b.py", ""}};
    const auto Count = [](const std::vector<std::string> &APrograms, const std::string &AText) {
        std::size_t Found = 0;
        for (const std::string &Program : APrograms)
            for (auto At = Program.find(AText); At != std::string::npos; At = Program.find(AText, At + 1))
                ++Found;
        return Found;
    };
    const auto Plain = TBoardFile::SavePrograms(Files);
    const auto Compressed = TBoardFile::SavePrograms(Files, TBoardFile::ifUzlib);
    EXPECT_EQ(Count(Plain, "_vemto_inflate("), 0u);
    EXPECT_EQ(Count(Compressed, "from uzlib import decompress as _vemto_inflate\n"), 1u);
    // The three pieces of text; the random piece goes as it is.
    EXPECT_EQ(Count(Compressed, "_vemto_file.write(_vemto_inflate("), 3u);
    EXPECT_EQ(Count(Compressed, "_vemto_file.write(b'"), 1u);
    for (const std::string Name : {"text.py", "random.bin", "a.py", "b.py"}) {
        EXPECT_EQ(Count(Compressed, "### System.Start.Upload: " + std::string(Name) + "\""), 1u) << Name;
        EXPECT_EQ(Count(Compressed, "_vemto_end(_vemto_file, '" + std::string(Name) + "')"), 1u) << Name;
    }
    std::size_t CompressedSize = 0, PlainSize = 0;
    for (const std::string &Program : Compressed)
        CompressedSize += Program.size();
    for (const std::string &Program : Plain)
        PlainSize += Program.size();
    EXPECT_LT(CompressedSize * 2, PlainSize);
    EXPECT_LT(Compressed.size(), Plain.size());
    for (const auto *Programs : {&Plain, &Compressed})
        for (const std::string &Program : *Programs)
            EXPECT_TRUE(Program.size() <= TBoardFile::ProgramSize || std::count(Program.begin(), Program.end(), '\n') <= 2)
                << Program.substr(0, 60);
}

TEST(BoardFile, InflaterIsNamedByWhatTheProbePrinted)
{
    const std::pair<const char *, TBoardFile::TInflater> Cases[] = {
        {"deflate\r\n", TBoardFile::ifDeflate}, {"uzlib\r\n", TBoardFile::ifUzlib}, {"zlib\r\n", TBoardFile::ifZlib},
        {"", TBoardFile::ifNone}, {"Traceback\r\n", TBoardFile::ifNone}, {"deflate uzlib\r\n", TBoardFile::ifNone},
    };
    for (const auto &[Output, Inflater] : Cases)
        EXPECT_EQ(TBoardFile::InflaterFrom(Output), Inflater) << Output;
}
