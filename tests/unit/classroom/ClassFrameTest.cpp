/*
 * Tests TClassFrame, which packs a JSON record behind a four-byte big-endian length and reads such
 * frames back from a stream fed in pieces of any size. Once Feed finds a fault it returns false
 * until Reset. Next still yields, in order, the frames that came whole before the fault. Pack
 * gives nothing for an empty record or one over the limit. IntegerOf and BooleanOf read a peer's
 * fields, giving 0 or false for anything else.
 */
#include "classroom/ClassFrame.h"
#include "classroom/ClassLimits.h"

#include <QtEndian>
#include <gtest/gtest.h>

namespace {

// A record with just Kind and Text, enough for every frame these tests need.
TJsonData Message(const std::string &AKind, const std::string &AText)
{
    TJsonData Result;
    Result.SetValues("Kind", AKind);
    Result.SetValues("Text", AText);
    return Result;
}

// A length prefix alone, most significant byte first, so 5 becomes 00 00 00 05.
QByteArray Header(quint32 ALength)
{
    QByteArray Bytes(4, '\0');
    qToBigEndian(ALength, Bytes.data());
    return Bytes;
}

// Code keeps its backslashes, quotes, line breaks and Korean letters exactly.
TEST(ClassFrame, FramesFedByteByByteComeOutWholeAndExact)
{
    // The code mixes escaped and literal backslashes, quotes, tab, CR and Korean, so any lossy
    // escaping would change it.
    const std::string Code = "print(\"a\\nb\")\n# 안녕 \\u0041 \\\\ \"\t\r\n";
    const QByteArray Stream = TClassFrame::Pack(Message("Code", Code)) + TClassFrame::Pack(Message("Ping", ""));
    TClassFrame Reader;
    // One byte at a time splits both the length prefix and the JSON across calls.
    for (const char Byte : Stream)
        ASSERT_TRUE(Reader.Feed(&Byte, 1));
    TJsonData First;
    TJsonData Second;
    ASSERT_TRUE(Reader.Next(First));
    ASSERT_TRUE(Reader.Next(Second));
    EXPECT_FALSE(Reader.Next(Second));
    EXPECT_EQ(First.Values("Kind"), "Code");
    EXPECT_EQ(First.Values("Text"), Code);
    EXPECT_EQ(Second.Values("Kind"), "Ping");
    EXPECT_FALSE(Reader.Fault());
}

TEST(ClassFrame, ManyFramesInOnePieceAreAllYielded)
{
    QByteArray Stream;
    for (int Index = 0; Index < 50; ++Index)
        Stream += TClassFrame::Pack(Message("Line", std::to_string(Index)));
    TClassFrame Reader;
    // Holding back the last three bytes leaves the last frame incomplete until the second feed.
    ASSERT_TRUE(Reader.Feed(Stream.left(Stream.size() - 3)));
    ASSERT_TRUE(Reader.Feed(Stream.right(3)));
    TJsonData Frame;
    for (int Index = 0; Index < 50; ++Index) {
        ASSERT_TRUE(Reader.Next(Frame));
        EXPECT_EQ(Frame.Values("Text"), std::to_string(Index));
    }
    EXPECT_FALSE(Reader.Next(Frame));
}

TEST(ClassFrame, AMessageOverTheLimitMakesNoFrame)
{
    // A text of exactly MaxFrame bytes plus the JSON around it is over the limit, while 100 bytes
    // less fits.
    EXPECT_TRUE(TClassFrame::Pack(Message("Code", std::string(TClassLimits::MaxFrame, 'x'))).isEmpty());
    EXPECT_TRUE(TClassFrame::Pack(TJsonData()).isEmpty());
    EXPECT_FALSE(TClassFrame::Pack(Message("Code", std::string(TClassLimits::MaxFrame - 100, 'x'))).isEmpty());
}

// Bytes put after one good frame, and whether the fault must be reported as oversized.
struct TFaultCase {
    const char *Name;
    QByteArray Bytes;
    bool Oversized;
};

void PrintTo(const TFaultCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class FaultyStream : public ::testing::TestWithParam<TFaultCase>
{};

// A fault is told once its length or its text is read, and what came after is neither kept nor
// read: a frame that came whole before the fault is still yielded.
TEST_P(FaultyStream, IsAFaultAndKeepsNothingAfterIt)
{
    TClassFrame Reader;
    const QByteArray Good = TClassFrame::Pack(Message("Ping", ""));
    // The good frame and the bad bytes come in one piece. After the fault even a good frame is
    // refused, yet the earlier frame is yielded once, and only Reset lets data in again.
    EXPECT_FALSE(Reader.Feed(Good + GetParam().Bytes));
    EXPECT_TRUE(Reader.Fault());
    EXPECT_EQ(Reader.Oversized(), GetParam().Oversized);
    EXPECT_FALSE(Reader.Feed(Good));
    TJsonData Frame;
    EXPECT_TRUE(Reader.Next(Frame));
    EXPECT_EQ(Frame.Values("Kind"), "Ping");
    EXPECT_FALSE(Reader.Next(Frame));
    Reader.Reset();
    EXPECT_TRUE(Reader.Feed(Good));
    EXPECT_TRUE(Reader.Next(Frame));
}

// A zero length counts as oversized, like a length over the limit; text that is not a JSON object,
// or an object cut short, is a fault of the other kind.
INSTANTIATE_TEST_SUITE_P(Faults, FaultyStream,
                         ::testing::Values(TFaultCase{"OverTheLimit", Header(TClassLimits::MaxFrame + 1) + "{}", true},
                                           TFaultCase{"LengthOnlyOfAHugeFrame", Header(0xFFFFFFFF), true},
                                           TFaultCase{"ZeroLength", Header(0), true},
                                           TFaultCase{"NotJson", Header(5) + "hello", false},
                                           TFaultCase{"JsonButNoObject", Header(7) + "[1,2,3]", false},
                                           TFaultCase{"TruncatedObject", Header(9) + "{\"Kind\":1", false}),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

TEST(ClassFrame, AHugeLengthIsAFaultBeforeItsBytesCome)
{
    TClassFrame Reader;
    // With 3 of the 4 length bytes the size can't be known yet; the fourth completes a 64 MiB
    // length, refused at once before any body arrives.
    EXPECT_TRUE(Reader.Feed(Header(64 * 1024 * 1024).left(3)));
    EXPECT_FALSE(Reader.Feed(Header(64 * 1024 * 1024).right(1)));
    EXPECT_TRUE(Reader.Oversized());
}

TEST(ClassFrame, ASmallerLimitOfItsOwnHolds)
{
    // A reader limit of 64 bytes also holds for a frame packed under the default limit, and Pack
    // with that limit refuses the same record.
    TClassFrame Reader(64);
    EXPECT_TRUE(TClassFrame::Pack(Message("Text", std::string(100, 'x')), 64).isEmpty());
    EXPECT_FALSE(Reader.Feed(TClassFrame::Pack(Message("Text", std::string(100, 'x')))));
    EXPECT_TRUE(Reader.Oversized());
}

TEST(ClassFrame, NumbersAndFlagsOfAPeerAreReadSafely)
{
    // Big is beyond a 64-bit integer, Half is fractional and Text is a string, so IntegerOf gives
    // 0 for each; BooleanOf takes 1 as true and 0 or a string as false.
    TJsonData Data(R"({"Line":12,"Big":99999999999999999999,"Text":"x","Flag":1,"Off":0,"Half":0.5})");
    EXPECT_EQ(TClassFrame::IntegerOf(Data, "Line"), 12);
    EXPECT_EQ(TClassFrame::IntegerOf(Data, "Big"), 0);
    EXPECT_EQ(TClassFrame::IntegerOf(Data, "Text"), 0);
    EXPECT_EQ(TClassFrame::IntegerOf(Data, "Half"), 0);
    EXPECT_EQ(TClassFrame::IntegerOf(Data, "Missing"), 0);
    EXPECT_TRUE(TClassFrame::BooleanOf(Data, "Flag"));
    EXPECT_FALSE(TClassFrame::BooleanOf(Data, "Off"));
    EXPECT_FALSE(TClassFrame::BooleanOf(Data, "Text"));
}

} // namespace
