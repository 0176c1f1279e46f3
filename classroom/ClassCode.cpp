/*
 * Turns a certificate's DER bytes into a nine-character class code and checks typed codes against
 * it. Shown and Matches both go through Normalized, so blanks, dashes and lower case in what was
 * typed never matter.
 */
#include "classroom/ClassCode.h"

#include <QCryptographicHash>
#include <cstdint>

std::string TClassCode::FromCertificate(const QByteArray &ADer)
{
    const QByteArray Hash = QCryptographicHash::hash(ADer, QCryptographicHash::Sha256);
    // The first 45 bits, taken 5 at a time from the most significant end.
    std::uint64_t Bits = 0;
    // 6 bytes give 48 bits; dropping the low 3 leaves 45 bits, exactly 9 characters of 5 bits
    // each.
    for (int I = 0; I < 6; ++I)
        Bits = (Bits << 8) | static_cast<unsigned char>(Hash[I]);
    Bits >>= 3;
    std::string Code(Length, ' ');
    // Filled from the last character, so the hash's top 5 bits become the first character.
    for (int I = Length - 1; I >= 0; --I) {
        Code[I] = Alphabet[Bits & 31];
        Bits >>= 5;
    }
    return Code;
}

std::string TClassCode::Normalized(const std::string &ATyped)
{
    const std::string Letters(Alphabet);
    std::string Code;
    for (const char Char : ATyped) {
        if (Char == ' ' || Char == '\t' || Char == '-')
            continue;
        const char Upper = Char >= 'a' && Char <= 'z' ? char(Char - 'a' + 'A') : Char;
        // Gives up at the first character outside the alphabet, or at a tenth valid one.
        if (Letters.find(Upper) == std::string::npos || Code.size() == Length)
            return "";
        Code += Upper;
    }
    return Code.size() == Length ? Code : "";
}

std::string TClassCode::Shown(const std::string &ACode)
{
    const std::string Code = Normalized(ACode);
    if (Code.empty())
        return "";
    // Normalized guarantees exactly 9 characters here, so there are three groups of three.
    return Code.substr(0, 3) + "-" + Code.substr(3, 3) + "-" + Code.substr(6, 3);
}

bool TClassCode::Matches(const std::string &ACode, const QByteArray &ACertificateDer)
{
    const std::string Code = Normalized(ACode);
    // An empty certificate never matches.
    return !Code.empty() && !ACertificateDer.isEmpty() && Code == FromCertificate(ACertificateDer);
}
