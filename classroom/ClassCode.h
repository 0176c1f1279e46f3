#pragma once

#include <QByteArray>
#include <string>

// The class code a teacher shows and a student types: it commits to the teacher's certificate,
// being the first 45 bits of the SHA-256 of its DER form written as 9 characters of an alphabet
// without look-alikes (no 0, O, 1 or I).
class TClassCode
{
public:
    static constexpr const char *Alphabet = "23456789ABCDEFGHJKLMNPQRSTUVWXYZ";
    static constexpr int Length = 9;

    // The code of a certificate given in DER form.
    static std::string FromCertificate(const QByteArray &ADer);
    // A typed code in upper case with blanks and dashes dropped; "" when that is not 9 characters
    // of the alphabet.
    static std::string Normalized(const std::string &ATyped);
    // "ABC-DEF-GHJ" for "ABCDEFGHJ"; a text that is no code is answered normalized ("").
    static std::string Shown(const std::string &ACode);
    // Whether the (typed) code is the certificate's.
    static bool Matches(const std::string &ACode, const QByteArray &ACertificateDer);
};
