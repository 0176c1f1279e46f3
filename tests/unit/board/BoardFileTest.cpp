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

void PrintTo(const TDecodeCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class BoardFileDecode : public ::testing::TestWithParam<TDecodeCase>
{};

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
                      TDecodeCase{"DeflatedTooLarge",
                                  Deflated(std::string(TBoardFile::CompressedReadSize + 1, 'a')) + "E4097 397409\r\n",
                                  std::nullopt}),
    [](const ::testing::TestParamInfo<TDecodeCase> &AInfo) { return AInfo.param.Name; });

// A board that sends pieces without end (or a file larger than a board's file system) is
// refused once the file passes the limit, however small its records are on the wire.
TEST(BoardFileDecodeLimit, AReadPastTheLimitIsRefusedAsTooLarge)
{
    const std::string Record = Deflated(std::string(TBoardFile::CompressedReadSize, '\0'));
    std::string Endless;
    for (int Piece = 0; Piece < 100000; ++Piece)
        Endless += Record;
    TBoardFile::TDecodeProblem Problem = TBoardFile::dpIncomplete;
    EXPECT_EQ(TBoardFile::Decode(Endless + "E409600000 0\r\n", &Problem), std::nullopt);
    EXPECT_EQ(Problem, TBoardFile::dpTooLarge);

    // At the limit a file still arrives, and a damaged read is no large one.
    std::string AtLimit;
    for (std::size_t Piece = 0; Piece < TBoardFile::MaxFileBytes / TBoardFile::CompressedReadSize; ++Piece)
        AtLimit += Record;
    const std::string End = "E" + std::to_string(TBoardFile::MaxFileBytes) + " 0\r\n";
    EXPECT_EQ(TBoardFile::Decode(AtLimit + End, &Problem), std::string(TBoardFile::MaxFileBytes, '\0'));
    EXPECT_EQ(TBoardFile::Decode("T\\q\r\nE1 113\r\n", &Problem), std::nullopt);
    EXPECT_EQ(Problem, TBoardFile::dpIncomplete);
}

namespace {

std::size_t Count(const std::vector<std::string> &APrograms, const std::string &AText)
{
    std::size_t Found = 0;
    for (const std::string &Program : APrograms)
        for (auto At = Program.find(AText); At != std::string::npos; At = Program.find(AText, At + 1))
            ++Found;
    return Found;
}

std::size_t TotalSize(const std::vector<std::string> &APrograms)
{
    std::size_t Size = 0;
    for (const std::string &Program : APrograms)
        Size += Program.size();
    return Size;
}

} // namespace

// Text goes as its own bytes, not as escapes, even where a piece ends inside a character.
TEST(BoardFile, TextGoesAsItsOwnBytes)
{
    std::string Text = "a";
    while (Text.size() < TBoardFile::PieceSize * 2)
        Text += "보";
    const auto Programs = TBoardFile::SavePrograms({{"k.py", Text}});
    EXPECT_EQ(Count(Programs, "_vemto_d = b'"), (Text.size() + TBoardFile::PieceSize - 1) / TBoardFile::PieceSize);
    EXPECT_EQ(Count(Programs, "\\x"), 0u);
    EXPECT_LT(TotalSize(Programs), Text.size() + 1024);
}

// With an inflater a piece goes deflated where that makes the program shorter, and as it is
// where deflating would make it longer; small files share a piece, and no program but one
// holding a single piece is longer than ProgramSize.
TEST(BoardFile, SaveProgramsDeflateOnlyPiecesThatShrink)
{
    std::string Text;
    for (int Line = 0; Text.size() < 3 * TBoardFile::PieceSize - 100; ++Line)
        Text += "value_" + std::to_string(Line) + " = " + std::to_string(Line * 7) + "\n";
    const TBoardFile::TFiles Files{
        {"text.py", Text}, {"random.bin", RandomBytes(2 * TBoardFile::PieceSize)}, {"a.py", "a = 1\n"}, {"b.py", ""}};
    const auto Plain = TBoardFile::SavePrograms(Files);
    const auto Compressed = TBoardFile::SavePrograms(Files, TBoardFile::ifUzlib);
    EXPECT_EQ(Count(Plain, "_vemto_inflate("), 0u);
    EXPECT_EQ(Count(Compressed, "from uzlib import decompress as _vemto_inflate\n"), 1u);
    // The three pieces of text, the last of them with the first of the random bytes; the rest
    // of the random bytes, and a.py with them, go as they are.
    EXPECT_EQ(Count(Compressed, "_vemto_d = _vemto_inflate("), 3u);
    EXPECT_EQ(Count(Compressed, "_vemto_d = b'"), 2u);
    EXPECT_EQ(Count(Compressed, "_vemto_end(_vemto_file, 'text.py')"), 1u);
    EXPECT_EQ(Count(Compressed, "_vemto_end(_vemto_file, 'random.bin')"), 1u);
    EXPECT_EQ(Count(Compressed, "_vemto_save('a.py', _vemto_d["), 1u);
    EXPECT_EQ(Count(Compressed, "_vemto_save('b.py', b'')"), 1u);
    for (const std::string Name : {"text.py", "random.bin"})
        EXPECT_EQ(Count(Compressed, "### System.Start.Upload: " + std::string(Name) + "\""), 1u) << Name;
    // The text shrinks to less than half; the random bytes stay as they are.
    EXPECT_LT(TotalSize(Compressed) + Text.size() / 2, TotalSize(Plain));
    EXPECT_LT(Compressed.size(), Plain.size());
    for (const auto *Programs : {&Plain, &Compressed})
        for (const std::string &Program : *Programs)
            EXPECT_TRUE(Program.size() <= TBoardFile::ProgramSize
                        || std::count(Program.begin(), Program.end(), '\n') <= 2)
                << Program.substr(0, 60);
}

// Small files deflate together in one piece, each written from its part of it.
TEST(BoardFile, SmallFilesShareOnePiece)
{
    std::string Source;
    for (int Line = 0; Source.size() < 900; ++Line)
        Source += "def step_" + std::to_string(Line) + "(pin):\n    pin.value(" + std::to_string(Line % 2) + ")\n";
    const TBoardFile::TFiles Files{
        {"one.py", Source}, {"two.py", Source + "# two\n"}, {"three.py", "# three\n" + Source}};
    const auto Programs = TBoardFile::SavePrograms(Files, TBoardFile::ifUzlib);
    ASSERT_EQ(Programs.size(), 1u);
    EXPECT_EQ(Count(Programs, "_vemto_d = _vemto_inflate("), 1u);
    const std::string One = std::to_string(Source.size()), Two = std::to_string(2 * Source.size() + 6);
    EXPECT_EQ(Count(Programs, "_vemto_save('one.py', _vemto_d[:" + One + "])\n"), 1u);
    EXPECT_EQ(Count(Programs, "_vemto_save('two.py', _vemto_d[" + One + ":" + Two + "])\n"), 1u);
    EXPECT_EQ(Count(Programs, "_vemto_save('three.py', _vemto_d[" + Two + ":])\n"), 1u);
    EXPECT_EQ(Count(Programs, "_vemto_file"), 0u);
}

TEST(BoardFile, InflaterIsNamedByWhatTheProbePrinted)
{
    const std::pair<const char *, TBoardFile::TInflater> Cases[] = {
        {"deflate\r\n", TBoardFile::ifDeflate}, {"uzlib\r\n", TBoardFile::ifUzlib},
        {"zlib\r\n", TBoardFile::ifZlib},       {"", TBoardFile::ifNone},
        {"Traceback\r\n", TBoardFile::ifNone},  {"deflate uzlib\r\n", TBoardFile::ifNone},
    };
    for (const auto &[Output, Inflater] : Cases)
        EXPECT_EQ(TBoardFile::InflaterFrom(Output), Inflater) << Output;
}
