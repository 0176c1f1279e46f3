/*
 * Tests TClassKey: a fresh key is an elliptic-curve private key with a self-signed certificate
 * whose code is TClassCode's code of it, and two fresh keys differ. A key written to PEM and read
 * back keeps its code and bytes. A key paired with a foreign, empty or unreadable certificate is
 * refused.
 */
#include "classroom/ClassKey.h"
#include "classroom/ClassCode.h"

#include <QSsl>
#include <gtest/gtest.h>

namespace {

TEST(ClassKey, AFreshKeyIsAnEcKeyWithASelfSignedCertificateOfItsOwn)
{
    const std::unique_ptr<TClassKey> Key = TClassKey::Create();
    ASSERT_TRUE(Key);
    EXPECT_EQ(Key->Key().algorithm(), QSsl::Ec);
    EXPECT_EQ(Key->Key().type(), QSsl::PrivateKey);
    EXPECT_TRUE(Key->Certificate().isSelfSigned());
    EXPECT_EQ(Key->Certificate().publicKey().algorithm(), QSsl::Ec);
    EXPECT_EQ(Key->Code(), TClassCode::FromCertificate(Key->CertificateDer()));
    const std::unique_ptr<TClassKey> Other = TClassKey::Create();
    ASSERT_TRUE(Other);
    EXPECT_NE(Other->Code(), Key->Code());
    EXPECT_NE(Other->KeyPem(), Key->KeyPem());
}

TEST(ClassKey, ReadBackFromPemKeepsTheCode)
{
    const std::unique_ptr<TClassKey> Key = TClassKey::Create();
    ASSERT_TRUE(Key);
    const std::unique_ptr<TClassKey> Again = TClassKey::FromPem(Key->KeyPem(), Key->CertificatePem());
    ASSERT_TRUE(Again);
    EXPECT_EQ(Again->Code(), Key->Code());
    EXPECT_EQ(Again->CertificateDer(), Key->CertificateDer());
    EXPECT_EQ(Again->Key().toDer(), Key->Key().toDer());
}

TEST(ClassKey, AKeyAndACertificateThatDoNotBelongTogetherAreRefused)
{
    const std::unique_ptr<TClassKey> Key = TClassKey::Create();
    const std::unique_ptr<TClassKey> Other = TClassKey::Create();
    ASSERT_TRUE(Key && Other);
    EXPECT_FALSE(TClassKey::FromPem(Key->KeyPem(), Other->CertificatePem()));
    EXPECT_FALSE(TClassKey::FromPem("", Key->CertificatePem()));
    // A certificate block whose body is no certificate.
    EXPECT_FALSE(TClassKey::FromPem(Key->KeyPem(), "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n"));
}

} // namespace
