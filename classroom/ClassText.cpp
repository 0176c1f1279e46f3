/*
 * Text rules shared by a class: byte-length cutting that never splits a UTF-8 sequence, character
 * counting, trimming, checks of names and ids, random ids, and turning any name into a portable
 * file name. Head is the common cutter: Cut adds an ellipsis after it, and SafeFileName uses it to
 * bound a name's length and then trims again.
 */
#include "classroom/ClassText.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QString>
#include <QStringDecoder>

#include "classroom/ClassLimits.h"

namespace {

// Bytes of a file or folder name: well below every file system's limit of 255, with room for
// " (2)" and an extension.
constexpr int MaxFileNameBytes = 120;

bool IsBlank(char AChar)
{
    return AChar == ' ' || AChar == '\t' || AChar == '\r' || AChar == '\n';
}

// The first AMaxBytes bytes, ended before a character that would be broken.
std::string Head(const std::string &AText, size_t AMaxBytes)
{
    if (AText.size() <= AMaxBytes)
        return AText;
    size_t End = AMaxBytes;
    // Continuation bytes have the top bits 10, so stepping back over them ends the cut at the
    // start of a character. For "abé" (61 62 C3 A9) and AMaxBytes 3, byte 3 is A9, so End drops to
    // 2 and the result is "ab".
    while (End > 0 && (static_cast<unsigned char>(AText[End]) & 0xC0) == 0x80)
        --End;
    return AText.substr(0, End);
}

bool IsReservedDeviceName(const QString &AName)
{
    static const QRegularExpression Reserved(QStringLiteral("^(CON|PRN|AUX|NUL|COM[0-9]|LPT[0-9])$"),
                                             QRegularExpression::CaseInsensitiveOption);
    const QString Base = AName.section(QLatin1Char('.'), 0, 0).trimmed();
    return Reserved.match(Base).hasMatch();
}

} // namespace

std::string TClassText::Cut(const std::string &AText, int AMaxBytes)
{
    if (AText.size() <= static_cast<size_t>(AMaxBytes))
        return AText;
    // The ellipsis takes three UTF-8 bytes, so the result can be up to AMaxBytes + 3 bytes long.
    return Head(AText, static_cast<size_t>(AMaxBytes)) + "…";
}

int TClassText::Characters(const std::string &AText)
{
    QStringDecoder Decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString Text = Decoder.decode(QByteArrayView(AText.data(), qsizetype(AText.size())));
    if (Decoder.hasError())
        return -1;
    // Counts code points, so a character that takes two UTF-16 units counts once.
    return int(Text.toUcs4().size());
}

std::string TClassText::Trimmed(const std::string &AText)
{
    size_t First = 0;
    size_t Last = AText.size();
    while (First < Last && IsBlank(AText[First]))
        ++First;
    while (Last > First && IsBlank(AText[Last - 1]))
        --Last;
    return AText.substr(First, Last - First);
}

bool TClassText::IsValidName(const std::string &AName)
{
    // Comparing with the trimmed copy refuses a name that starts or ends with a space, tab or line
    // break.
    if (AName.empty() || Trimmed(AName) != AName)
        return false;
    const int Count = Characters(AName);
    // Characters gives -1 for broken UTF-8, so the lower bound also refuses invalid bytes.
    if (Count < 1 || Count > TClassLimits::MaxName)
        return false;
    for (const char32_t Char : QString::fromStdString(AName).toUcs4())
        if (Char < 0x20 || (Char >= 0x7F && Char < 0xA0))
            return false;
    return true;
}

std::string TClassText::SafeFileName(const std::string &AName, const std::string &AFallback)
{
    QString Name;
    for (const char32_t Char : QString::fromStdString(AName).toUcs4()) {
        const bool Control = Char < 0x20 || (Char >= 0x7F && Char < 0xA0);
        const bool Forbidden = Char < 0x80 && QStringLiteral("/\\:*?\"<>|").contains(QChar(char16_t(Char)));
        // Broken UTF-8 has already become replacement characters in fromStdString; the forbidden
        // set is checked only for ASCII.
        Name += Control || Forbidden ? QStringLiteral("_") : QString::fromUcs4(&Char, 1);
    }
    const auto TrimEnds = [](QString &AText) {
        while (!AText.isEmpty() && (AText.front() == QLatin1Char('.') || AText.front().isSpace()))
            AText.remove(0, 1);
        while (!AText.isEmpty() && (AText.back() == QLatin1Char('.') || AText.back().isSpace()))
            AText.chop(1);
    };
    TrimEnds(Name);
    Name = QString::fromStdString(Head(Name.toStdString(), MaxFileNameBytes));
    // The byte cut can end on a dot or a blank, which this second pass removes.
    TrimEnds(Name);
    if (Name.isEmpty())
        return AFallback;
    // Only the part before the first dot is tested, so "con.txt" becomes "_con.txt" too.
    if (IsReservedDeviceName(Name))
        Name.prepend(QLatin1Char('_'));
    return Name.toStdString();
}

bool TClassText::IsValidId(const std::string &AId)
{
    if (AId.size() < 16 || AId.size() > 64)
        return false;
    for (const char Char : AId)
        if (!std::isalnum(static_cast<unsigned char>(Char)) && Char != '-' && Char != '_')
            return false;
    return true;
}

std::string TClassText::NewId()
{
    static constexpr char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string Id(24, ' ');
    for (char &Char : Id)
        Char = Letters[QRandomGenerator::system()->bounded(int(sizeof(Letters) - 1))];
    return Id;
}
