/*
 * Tests TClassCode: the codes it derives from certificate bytes, how typed codes are normalized
 * and shown in groups, and matching a code against a certificate made by TClassKey. The expected
 * codes are fixed values, so any change in the hashing or the alphabet shows up here.
 */
#include "classroom/ClassCode.h"
#include "classroom/ClassKey.h"

#include <gtest/gtest.h>

namespace {

struct TCertificateCase {
    QByteArray Der;
    const char *Code;
};

class CodeOfCertificate : public ::testing::TestWithParam<TCertificateCase>
{};

// The codes were worked out apart from this code: SHA-256, its first 45 bits, 5 at a time.
TEST_P(CodeOfCertificate, IsTheFirst45BitsOfItsHash)
{
    EXPECT_EQ(TClassCode::FromCertificate(GetParam().Der), GetParam().Code);
}

// All 256 byte values in order, zero included, so a certificate holds every possible byte.
QByteArray AllBytes()
{
    QByteArray Bytes;
    for (int Byte = 0; Byte < 256; ++Byte)
        Bytes += char(Byte);
    return Bytes;
}

INSTANTIATE_TEST_SUITE_P(Hashes, CodeOfCertificate,
                         ::testing::Values(TCertificateCase{QByteArray(), "WGSEAJNSZ"},
                                           TCertificateCase{QByteArray("certificate"), "2HD8VN6A8"},
                                           TCertificateCase{AllBytes(), "A4RZ7UGLV"}));

// Typed input, the normalized code or empty when it is refused, and its grouped form.
struct TTypedCase {
    const char *Typed;
    const char *Normalized;
    const char *Shown;
};

class TypedCode : public ::testing::TestWithParam<TTypedCase>
{};

TEST_P(TypedCode, IsNormalizedAndShown)
{
    EXPECT_EQ(TClassCode::Normalized(GetParam().Typed), GetParam().Normalized);
    EXPECT_EQ(TClassCode::Shown(GetParam().Typed), GetParam().Shown);
}

// Case, blanks, tabs and hyphens are ignored. Eight or ten characters, an underscore separator and
// a letter outside ASCII give empty in both forms.
INSTANTIATE_TEST_SUITE_P(Typed, TypedCode,
                         ::testing::Values(TTypedCase{"ABCDEFGHJ", "ABCDEFGHJ", "ABC-DEF-GHJ"},
                                           TTypedCase{"abc-def-ghj", "ABCDEFGHJ", "ABC-DEF-GHJ"},
                                           TTypedCase{" a b c\tdef - ghj ", "ABCDEFGHJ", "ABC-DEF-GHJ"},
                                           TTypedCase{"23456789Z", "23456789Z", "234-567-89Z"},
                                           // Look-alikes are not in the alphabet.
                                           TTypedCase{"ABCDEFGH0", "", ""}, TTypedCase{"ABCDEFGHO", "", ""},
                                           TTypedCase{"ABCDEFGH1", "", ""}, TTypedCase{"ABCDEFGHI", "", ""},
                                           TTypedCase{"ABCDEFGH", "", ""}, TTypedCase{"ABCDEFGHJK", "", ""},
                                           TTypedCase{"", "", ""}, TTypedCase{"ABC_DEF_GHJ", "", ""},
                                           TTypedCase{"ÄBCDEFGHJ", "", ""}));

// With two fresh keys, a code matches its own certificate in plain or grouped form, but never the
// other key's certificate, an empty certificate, or an empty code.
TEST(ClassCode, MatchesOnlyItsOwnCertificate)
{
    const std::unique_ptr<TClassKey> Key = TClassKey::Create();
    const std::unique_ptr<TClassKey> Other = TClassKey::Create();
    ASSERT_TRUE(Key && Other);
    const std::string Code = Key->Code();
    EXPECT_TRUE(TClassCode::Matches(Code, Key->CertificateDer()));
    EXPECT_TRUE(TClassCode::Matches(TClassCode::Shown(Code), Key->CertificateDer()));
    EXPECT_FALSE(TClassCode::Matches(Code, Other->CertificateDer()));
    EXPECT_FALSE(TClassCode::Matches(Code, QByteArray()));
    EXPECT_FALSE(TClassCode::Matches("", Key->CertificateDer()));
}

} // namespace
