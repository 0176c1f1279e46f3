/*
 * Reads one line of board-printed script as a call: a dotted function name and its literal
 * arguments, which come back as a compact JSON array. TReader moves a single cursor, FAt, through
 * the text. Each reader method first skips spaces and tabs, then either takes what it expects and
 * moves on, or fails. Parse runs Path, then optionally "&&" and a second Path for the guard, then
 * "(", comma-separated Literals, ")", an optional ";" and the end of the text. Any step that fails
 * gives no call.
 */
#include "board/BoardEventCall.h"

#include <cstdlib>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QString>

namespace {

// Reads the script left to right; every step either takes what it expects or fails.
class TReader
{
public:
    explicit TReader(std::string_view AText) : FText(AText) {}

    bool AtEnd()
    {
        SkipBlanks();
        return FAt == FText.size();
    }

    bool Take(std::string_view AToken)
    {
        SkipBlanks();
        // substr stops at the text's end, so a token longer than the rest of the text simply fails
        // to match.
        if (FText.substr(FAt, AToken.size()) != AToken)
            return false;
        FAt += AToken.size();
        return true;
    }

    // A dotted name: "VemtoSim.led".
    std::optional<std::string> Path()
    {
        SkipBlanks();
        const std::size_t Start = FAt;
        // Each pass reads one name segment. A segment that is empty or starts with a digit gives
        // none, as in "a." or "1x".
        for (;;) {
            if (FAt == FText.size() || !IsNameStart(FText[FAt]))
                return std::nullopt;
            while (FAt < FText.size() && (IsNameStart(FText[FAt]) || IsDigit(FText[FAt])))
                ++FAt;
            if (FAt == FText.size() || FText[FAt] != '.')
                return std::string(FText.substr(Start, FAt - Start));
            ++FAt;
        }
    }

    std::optional<QJsonValue> Literal()
    {
        SkipBlanks();
        if (FAt == FText.size())
            return std::nullopt;
        const char C = FText[FAt];
        if (C == '"' || C == '\'')
            return String(C);
        if (C == '-' || IsDigit(C))
            return Number();
        // A word counts only when no name character follows it, so "nullable" is not read as null.
        for (const auto &[Word, Value] : {std::pair{"true", QJsonValue(true)}, std::pair{"false", QJsonValue(false)},
                                          std::pair{"null", QJsonValue(QJsonValue::Null)}}) {
            const std::string_view Text(Word);
            if (FText.substr(FAt, Text.size()) == Text
                && (FAt + Text.size() == FText.size() || !IsNameStart(FText[FAt + Text.size()]))) {
                FAt += Text.size();
                return Value;
            }
        }
        return std::nullopt;
    }

private:
    static bool IsDigit(char C) { return C >= '0' && C <= '9'; }
    static bool IsNameStart(char C) { return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || C == '_' || C == '$'; }
    static int HexValue(char C)
    {
        if (IsDigit(C))
            return C - '0';
        if (C >= 'a' && C <= 'f')
            return C - 'a' + 10;
        if (C >= 'A' && C <= 'F')
            return C - 'A' + 10;
        return -1;
    }

    void SkipBlanks()
    {
        while (FAt < FText.size() && (FText[FAt] == ' ' || FText[FAt] == '\t'))
            ++FAt;
    }

    std::size_t Digits()
    {
        const std::size_t Start = FAt;
        while (FAt < FText.size() && IsDigit(FText[FAt]))
            ++FAt;
        return FAt - Start;
    }

    // JSON's number form, which Python's own number formats write.
    std::optional<QJsonValue> Number()
    {
        const std::size_t Start = FAt;
        // The form is checked before strtod runs. Digits are needed before the point and after it,
        // and after an exponent, so "-", ".5", "1." and "1e" all fail.
        if (FText[FAt] == '-')
            ++FAt;
        if (Digits() == 0)
            return std::nullopt;
        // The comma operator steps past the point before the fraction's digits are counted.
        if (FAt < FText.size() && FText[FAt] == '.' && (++FAt, Digits() == 0))
            return std::nullopt;
        if (FAt < FText.size() && (FText[FAt] == 'e' || FText[FAt] == 'E')) {
            ++FAt;
            if (FAt < FText.size() && (FText[FAt] == '+' || FText[FAt] == '-'))
                ++FAt;
            if (Digits() == 0)
                return std::nullopt;
        }
        return QJsonValue(std::strtod(std::string(FText.substr(Start, FAt - Start)).c_str(), nullptr));
    }

    // The code unit of "\xHH" or "\uHHHH" after the backslash and letter.
    std::optional<char16_t> HexUnit(std::size_t ACount)
    {
        // A hex escape cut short by the end of the text, as in a trailing "\x4", fails before any
        // digit is read.
        if (FText.size() - FAt < ACount)
            return std::nullopt;
        char16_t Unit = 0;
        for (std::size_t I = 0; I < ACount; ++I) {
            const int Digit = HexValue(FText[FAt++]);
            if (Digit < 0)
                return std::nullopt;
            // Digits accumulate in base 16: for "\x41", 4*16+1 gives 65, the letter A.
            Unit = static_cast<char16_t>(Unit * 16 + Digit);
        }
        return Unit;
    }

    std::optional<QJsonValue> String(char AQuote)
    {
        ++FAt;
        QString Result;
        // Plain marks where the current run of unescaped bytes starts. Flush converts that run in
        // one piece, so multibyte UTF-8 characters are never split across calls.
        std::size_t Plain = FAt;
        const auto Flush = [&] {
            Result += QString::fromUtf8(FText.data() + Plain, static_cast<qsizetype>(FAt - Plain));
        };
        while (FAt < FText.size()) {
            const char C = FText[FAt];
            if (C == AQuote) {
                Flush();
                ++FAt;
                return QJsonValue(Result);
            }
            if (C != '\\') {
                ++FAt;
                continue;
            }
            Flush();
            if (++FAt == FText.size())
                return std::nullopt;
            const char Escaped = FText[FAt++];
            std::optional<char16_t> Unit;
            switch (Escaped) {
            case 'n':
                Unit = u'\n';
                break;
            case 'r':
                Unit = u'\r';
                break;
            case 't':
                Unit = u'\t';
                break;
            case 'b':
                Unit = u'\b';
                break;
            case 'f':
                Unit = u'\f';
                break;
            case '0':
                Unit = u'\0';
                break;
            case 'x':
                Unit = HexUnit(2);
                break;
            case 'u':
                Unit = HexUnit(4);
                break;
            case '\\':
            case '\'':
            case '"':
            case '/':
                Unit = static_cast<char16_t>(Escaped);
                break;
            default:
                return std::nullopt;
            }
            if (!Unit)
                return std::nullopt;
            Result += QChar(*Unit);
            // After an escape, the next plain run starts just past it.
            Plain = FAt;
        }
        // Reaching the end of the text without the closing quote gives none.
        return std::nullopt;
    }

    std::string_view FText;
    std::size_t FAt = 0;
};

// The guard names the call's object or one of the objects on its way: "window.VemtoSim" before
// "VemtoSim.led".
bool GuardFits(const std::string &AGuard, const std::string &AFunction)
{
    // A guard "window.VemtoSim" becomes "VemtoSim", which is a prefix of "VemtoSim.led" up to a
    // dot, so it fits. The bare guard is tried as well.
    const std::string Named = AGuard.starts_with("window.") ? AGuard.substr(7) : AGuard;
    return AFunction.starts_with(Named + ".") || AFunction.starts_with(AGuard + ".");
}

} // namespace

std::optional<TBoardEventCall> TBoardEventCall::Parse(std::string_view AScript)
{
    TReader Reader(AScript);
    std::optional<std::string> Function = Reader.Path();
    std::optional<std::string> Guard;
    // The first path counts as a guard only when "&&" follows it. Otherwise it is the function
    // itself.
    if (Function && Reader.Take("&&")) {
        Guard = std::move(Function);
        Function = Reader.Path();
    }
    if (!Function || !Reader.Take("("))
        return std::nullopt;
    if (Guard && !GuardFits(*Guard, *Function))
        return std::nullopt;
    QJsonArray Arguments;
    // "()" takes the closing parenthesis straight away. Otherwise at least one literal is needed,
    // so "(1,)" fails at the Literal after the comma.
    if (!Reader.Take(")")) {
        do {
            const std::optional<QJsonValue> Argument = Reader.Literal();
            if (!Argument)
                return std::nullopt;
            Arguments.append(*Argument);
        } while (Reader.Take(","));
        if (!Reader.Take(")"))
            return std::nullopt;
    }
    // The semicolon is optional, so the result of Take is ignored.
    Reader.Take(";");
    if (!Reader.AtEnd())
        return std::nullopt;
    TBoardEventCall Result;
    Result.FFunction = std::move(*Function);
    // The arguments are written in compact form, so "VemtoSim.led(2, 1)" gives "[2,1]".
    Result.FArguments = QJsonDocument(Arguments).toJson(QJsonDocument::Compact).toStdString();
    return Result;
}
