#pragma once

#include <QByteArray>
#include <QSslCertificate>
#include <QSslKey>
#include <memory>
#include <string>

// A class's own identity: a fresh EC P-256 key and a self-signed certificate made for it, whose
// hash is the class code. Kept as PEM in a saved class, so that a resumed class keeps its code.
class TClassKey
{
public:
    // A new key and certificate; nullptr when the crypto library fails.
    static std::unique_ptr<TClassKey> Create();
    // The key and certificate read back from PEM; nullptr when either does not read or the two
    // do not belong together.
    static std::unique_ptr<TClassKey> FromPem(const std::string &AKeyPem, const std::string &ACertificatePem);

    std::string KeyPem() const;
    std::string CertificatePem() const;
    QByteArray CertificateDer() const;
    QSslCertificate Certificate() const;
    QSslKey Key() const;
    // TClassCode::FromCertificate of the certificate.
    std::string Code() const;

private:
    TClassKey(std::string AKeyPem, std::string ACertificatePem);

    std::string FKeyPem;
    std::string FCertificatePem;
    QSslCertificate FCertificate;
    QSslKey FKey;
};
