/*
 * Makes and restores a class's TLS identity with OpenSSL. Create generates a P-256 key, signs a
 * certificate for it with the key itself, writes both as PEM and hands that text to FromPem, so a
 * new identity and a saved one pass the same checks. FromPem parses both texts and requires the
 * certificate to belong to the private key. It then has Qt read the same PEM and fails if Qt
 * cannot. The code is derived from the certificate's DER, so it stays the same for as long as the
 * PEM is kept.
 */
#include "classroom/ClassKey.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>

#include "classroom/ClassCode.h"
#include "support/DebugTools.h"

namespace {

// Lets unique_ptr call an OpenSSL free function as its deleter, so every handle below is freed on
// each early return.
template <typename T, void (*Free)(T *)>
struct TFree {
    void operator()(T *AObject) const { Free(AObject); }
};
using TKeyHandle = std::unique_ptr<EVP_PKEY, TFree<EVP_PKEY, EVP_PKEY_free>>;
using TCertificateHandle = std::unique_ptr<X509, TFree<X509, X509_free>>;
using TBio = std::unique_ptr<BIO, TFree<BIO, BIO_free_all>>;
using TNumber = std::unique_ptr<BIGNUM, TFree<BIGNUM, BN_free>>;

// A certificate lives as long as the class: ten years covers any school year, and the student
// checks the certificate's hash, never its dates.
constexpr long CertificateSeconds = 10L * 365 * 24 * 3600;

std::string BioText(BIO *ABio)
{
    char *Data = nullptr;
    // BIO_get_mem_data points into the BIO's own buffer, so the bytes are copied into the string
    // before the BIO is freed; a size of 0 or less gives an empty string.
    const long Size = BIO_get_mem_data(ABio, &Data);
    return Size > 0 ? std::string(Data, static_cast<size_t>(Size)) : std::string();
}

TBio ReadBio(const std::string &AText)
{
    // The memory BIO reads AText in place, so it must not outlive the string it was made from.
    return TBio(BIO_new_mem_buf(AText.data(), static_cast<int>(AText.size())));
}

// A self-signed certificate of the key, with a random serial number.
TCertificateHandle SelfSigned(EVP_PKEY *AKey)
{
    TCertificateHandle Certificate(X509_new());
    unsigned char Serial[16];
    if (!Certificate || RAND_bytes(Serial, sizeof(Serial)) != 1)
        return nullptr;
    // DER integers are signed, so clearing the top bit keeps the 128-bit serial positive.
    Serial[0] &= 0x7F;
    TNumber Number(BN_bin2bn(Serial, sizeof(Serial), nullptr));
    X509_NAME *Name = X509_get_subject_name(Certificate.get());
    const auto *Common = reinterpret_cast<const unsigned char *>("VemtoCODE class");
    // Each step runs only when the one before succeeded. Version value 2 stands for X.509 v3.
    // Validity starts one day before now and ends CertificateSeconds after now. The subject name
    // is also set as the issuer, which makes the certificate self-issued.
    const bool Made = Number && X509_set_version(Certificate.get(), 2) == 1
                      && BN_to_ASN1_INTEGER(Number.get(), X509_get_serialNumber(Certificate.get())) != nullptr
                      && X509_gmtime_adj(X509_getm_notBefore(Certificate.get()), -24 * 3600) != nullptr
                      && X509_gmtime_adj(X509_getm_notAfter(Certificate.get()), CertificateSeconds) != nullptr
                      && X509_set_pubkey(Certificate.get(), AKey) == 1
                      && X509_NAME_add_entry_by_txt(Name, "CN", MBSTRING_ASC, Common, -1, -1, 0) == 1
                      && X509_set_issuer_name(Certificate.get(), Name) == 1
                      && X509_sign(Certificate.get(), AKey, EVP_sha256()) > 0;
    // On any failure the partly built certificate is freed by its handle.
    return Made ? std::move(Certificate) : nullptr;
}

} // namespace

// Both PEM texts are kept as given and also parsed into Qt objects; FromPem checks that those are
// not null.
TClassKey::TClassKey(std::string AKeyPem, std::string ACertificatePem)
    : FKeyPem(std::move(AKeyPem)), FCertificatePem(std::move(ACertificatePem)),
      FCertificate(QByteArray::fromStdString(FCertificatePem), QSsl::Pem),
      FKey(QByteArray::fromStdString(FKeyPem), QSsl::Ec, QSsl::Pem)
{}

std::unique_ptr<TClassKey> TClassKey::Create()
{
    // EVP_EC_gen gives null on failure; Certificate then stays null and the check below catches
    // it, together with a failed BIO.
    TKeyHandle Key(EVP_EC_gen("P-256"));
    TCertificateHandle Certificate = Key ? SelfSigned(Key.get()) : nullptr;
    TBio KeyText(BIO_new(BIO_s_mem()));
    TBio CertificateText(BIO_new(BIO_s_mem()));
    if (!Certificate || !KeyText || !CertificateText
        || PEM_write_bio_PrivateKey(KeyText.get(), Key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1
        || PEM_write_bio_X509(CertificateText.get(), Certificate.get()) != 1) {
        DebugOutput("TClassKey.Create - the crypto library made no key and certificate");
        return nullptr;
    }
    // The round trip through FromPem gives a new key the same pairing check and Qt parsing as a
    // key read back from a saved class.
    return FromPem(BioText(KeyText.get()), BioText(CertificateText.get()));
}

std::unique_ptr<TClassKey> TClassKey::FromPem(const std::string &AKeyPem, const std::string &ACertificatePem)
{
    TBio KeyText = ReadBio(AKeyPem);
    TBio CertificateText = ReadBio(ACertificatePem);
    if (!KeyText || !CertificateText)
        return nullptr;
    TKeyHandle Key(PEM_read_bio_PrivateKey(KeyText.get(), nullptr, nullptr, nullptr));
    TCertificateHandle Certificate(PEM_read_bio_X509(CertificateText.get(), nullptr, nullptr, nullptr));
    // X509_check_private_key refuses a key and a certificate that come from two different
    // identities.
    if (!Key || !Certificate || X509_check_private_key(Certificate.get(), Key.get()) != 1)
        return nullptr;
    // The constructor is private, so make_unique cannot reach it and new is used.
    std::unique_ptr<TClassKey> Result(new TClassKey(AKeyPem, ACertificatePem));
    if (Result->FCertificate.isNull() || Result->FKey.isNull())
        return nullptr;
    return Result;
}

std::string TClassKey::KeyPem() const
{
    return FKeyPem;
}

std::string TClassKey::CertificatePem() const
{
    return FCertificatePem;
}

QByteArray TClassKey::CertificateDer() const
{
    // DER is the form that Code hands to TClassCode::FromCertificate.
    return FCertificate.toDer();
}

QSslCertificate TClassKey::Certificate() const
{
    return FCertificate;
}

QSslKey TClassKey::Key() const
{
    return FKey;
}

std::string TClassKey::Code() const
{
    return TClassCode::FromCertificate(CertificateDer());
}
