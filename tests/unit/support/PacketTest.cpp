/*
 * Tests construction and Assign of TMemory. A table of constructor calls, each with the expected
 * Size, whether a block exists, the text and the tag, runs through one parameterized test. Three
 * Assign tests then check that Assign copies into a new block, that an empty source leaves no
 * block but still passes on its tag, and that assigning a packet to itself keeps its bytes.
 */
#include "support/Memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace {

// Only the address matters: it gives the tag cases a pointer that differs from nullptr, and the
// value is never read.
int TagValue = 0;

struct TPacketCase {
    const char *Name;
    // A factory rather than a built packet, so each test run makes and owns a fresh TMemory
    // instead of sharing one from the static table.
    std::function<std::unique_ptr<TMemory>()> Make;
    int Size;
    bool HasBlock;
    // Unset where the block holds whatever the allocation left in it.
    std::optional<std::string> Text;
    void *Tag;
};

void PrintTo(const TPacketCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

// The sizes are UTF-8 byte counts: in "Text", "print('" is 7 bytes, the two Hangul syllables are 3
// bytes each and "')" is 2, so 7 + 6 + 2 = 15. Zero and negative sizes both expect Size 0 and no
// block.
const TPacketCase PacketCases[] = {
    {"EmptyText", [] { return std::make_unique<TMemory>(std::string()); }, 0, false, "", nullptr},
    {"Text", [] { return std::make_unique<TMemory>(std::string("print('안녕')")); }, 15, true, "print('안녕')",
     nullptr},
    {"TextWithZeroByte", [] { return std::make_unique<TMemory>(std::string("a\0b", 3)); }, 3, true,
     std::string("a\0b", 3), nullptr},
    {"ZeroSize", [] { return std::make_unique<TMemory>(0); }, 0, false, "", nullptr},
    {"NegativeSize", [] { return std::make_unique<TMemory>(-4); }, 0, false, "", nullptr},
    {"DataCopied", [] { return std::make_unique<TMemory>("abcdef", 3); }, 3, true, "abc", nullptr},
    {"NoDataGivesUncopiedBlock", [] { return std::make_unique<TMemory>(nullptr, 4); }, 4, true, std::nullopt, nullptr},
    {"DataAndTag", [] { return std::make_unique<TMemory>("xyz", 3, &TagValue); }, 3, true, "xyz", &TagValue},
    {"NoBlockKeepsTag", [] { return std::make_unique<TMemory>("xyz", 0, &TagValue); }, 0, false, "", &TagValue},
};

class PacketCreate : public ::testing::TestWithParam<TPacketCase>
{};

TEST_P(PacketCreate, GivesSizeBlockTextAndTag)
{
    const TPacketCase &Case = GetParam();
    const std::unique_ptr<TMemory> Packet = Case.Make();
    EXPECT_EQ(Packet->Size, Case.Size);
    EXPECT_EQ(Packet->Data != nullptr, Case.HasBlock);
    EXPECT_EQ(Packet->Tag, Case.Tag);
    // When the block's bytes are unpredictable, only the length of ToString is checked against
    // Size.
    if (Case.Text)
        EXPECT_EQ(Packet->ToString(), *Case.Text);
    else
        EXPECT_EQ(Packet->ToString().size(), static_cast<std::size_t>(Case.Size));
}

INSTANTIATE_TEST_SUITE_P(Constructors, PacketCreate, ::testing::ValuesIn(PacketCases),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

TEST(PacketAssign, CopiesAFreshBlockAndTheTag)
{
    TMemory Source("payload", 7, &TagValue);
    TMemory Target("old", 3);
    Target.Assign(Source);
    EXPECT_EQ(Target.Size, 7);
    // A different pointer, together with the write to Source at 377 leaving Target unchanged,
    // shows that Assign copies the bytes rather than sharing the block.
    EXPECT_NE(Target.Data, Source.Data);
    EXPECT_EQ(Target.ToString(), "payload");
    EXPECT_EQ(Target.Tag, &TagValue);
    Source.Data[0] = 'P';
    EXPECT_EQ(Target.ToString(), "payload");
}

TEST(PacketAssign, FromAnEmptyPacketLeavesNoBlockButCopiesTheTag)
{
    TMemory Source(0);
    Source.Tag = &TagValue;
    TMemory Target("old", 3);
    Target.Assign(Source);
    EXPECT_EQ(Target.Size, 0);
    EXPECT_EQ(Target.Data, nullptr);
    EXPECT_EQ(Target.Tag, &TagValue);
    EXPECT_EQ(Target.ToString(), "");
}

TEST(PacketAssign, FromItselfKeepsItsBytes)
{
    TMemory Packet(std::string("same"));
    // Self-assignment must not lose the bytes, for example by releasing the old block before
    // copying from it.
    Packet.Assign(Packet);
    EXPECT_EQ(Packet.Size, 4);
    EXPECT_EQ(Packet.ToString(), "same");
}

} // namespace
