/*
 * Reads JSON text into a tree of TJsonValue nodes and writes it back, and TJsonData wraps one root
 * object with getters and setters by member name, file loading and saving, and conversion of
 * slash-separated commands. TJsonData holds the root in FJSONObject, which is null whenever no
 * object has been parsed or set. Every getter goes through Find, so only the first member of a
 * name is seen. Setters delete that first member and append the new one at the end. Numbers stay
 * as their decimal text until a getter converts them. Files are decoded by their byte-order mark
 * and given CR LF line ends before parsing.
 */
#include "core/JsonData.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "support/DebugTools.h"

// One parsed JSON value. Objects keep their members in order, duplicates included; a number
// keeps the decimal text it was read or written as.
struct TJsonValue {
    // Kind decides which fields are used: Text for String and Number, Names and Items side by side
    // for Object (same index per member), and Items alone for Array.
    enum class TKind { String, Number, True, False, Null, Object, Array };

    // Object by default, so a freshly made value is an empty object; SetMember and SetValues rely
    // on this when they create a root.
    TKind Kind = TKind::Object;
    std::string Text;
    std::vector<std::string> Names;
    std::vector<TJsonValue> Items;
};

namespace {

using TKind = TJsonValue::TKind;

// Deeper nesting fails the parse instead of exhausting the stack.
constexpr int MaxDepth = 512;

bool IsHex(char AChar)
{
    return (AChar >= '0' && AChar <= '9') || (AChar >= 'a' && AChar <= 'f') || (AChar >= 'A' && AChar <= 'F');
}

// Encodes one code point in 1 to 4 bytes chosen by its range; for example U+00E9 gives 0xC3 0xA9
// (0xC0|3, 0x80|0x29).
void AppendUtf8(std::string &AText, char32_t ACode)
{
    if (ACode < 0x80) {
        AText += char(ACode);
    } else if (ACode < 0x800) {
        AText += char(0xC0 | (ACode >> 6));
        AText += char(0x80 | (ACode & 0x3F));
    } else if (ACode < 0x10000) {
        AText += char(0xE0 | (ACode >> 12));
        AText += char(0x80 | ((ACode >> 6) & 0x3F));
        AText += char(0x80 | (ACode & 0x3F));
    } else {
        AText += char(0xF0 | (ACode >> 18));
        AText += char(0x80 | ((ACode >> 12) & 0x3F));
        AText += char(0x80 | ((ACode >> 6) & 0x3F));
        AText += char(0x80 | (ACode & 0x3F));
    }
}

bool IsHighSurrogate(char32_t ACode)
{
    return ACode >= 0xD800 && ACode <= 0xDBFF;
}
bool IsLowSurrogate(char32_t ACode)
{
    return ACode >= 0xDC00 && ACode <= 0xDFFF;
}
constexpr char32_t ReplacementCharacter = 0xFFFD;

// Appends UTF-16 code units as UTF-8, joining surrogate pairs; a lone surrogate becomes U+FFFD.
class TUtf16Joiner
{
public:
    explicit TUtf16Joiner(std::string &AText) : FText(AText) {}

    // A pending high unit followed by a low one forms one code point: D83D then DE00 gives 0x10000
    // + (0x3D << 10) + 0x200 = U+1F600.
    void Add(char32_t AUnit)
    {
        if (FHigh != 0 && IsLowSurrogate(AUnit)) {
            AppendUtf8(FText, 0x10000 + ((FHigh - 0xD800) << 10) + (AUnit - 0xDC00));
            FHigh = 0;
            return;
        }
        // Any other unit first turns a waiting high surrogate into U+FFFD, so the replacement
        // lands before the current unit.
        Flush();
        if (IsHighSurrogate(AUnit))
            FHigh = AUnit;
        else
            AppendUtf8(FText, IsLowSurrogate(AUnit) ? ReplacementCharacter : AUnit);
    }

    // Callers must flush before appending bytes that bypass Add, and at the end of the text, or a
    // trailing high surrogate is lost.
    void Flush()
    {
        if (FHigh != 0)
            AppendUtf8(FText, ReplacementCharacter);
        FHigh = 0;
    }

private:
    std::string &FText;
    // Zero marks "nothing pending"; it can serve because zero is never a high surrogate.
    char32_t FHigh = 0;
};

// Callers pass exactly four checked hex digits, so the result is always 0 to 0xFFFF.
char32_t HexValue(std::string_view AHex)
{
    unsigned Result = 0;
    std::from_chars(AHex.data(), AHex.data() + AHex.size(), Result, 16);
    return char32_t(Result);
}

// Strict recursive-descent JSON reader over UTF-8 bytes; raw control characters are accepted in strings.
class TJsonReader
{
public:
    explicit TJsonReader(std::string_view AText) : FText(AText) {}

    // The whole input must be one value plus whitespace; trailing characters fail, and empty input
    // fails in ReadNumber.
    bool ReadDocument(TJsonValue &AValue)
    {
        SkipSpace();
        if (!ReadValue(AValue, 0))
            return false;
        SkipSpace();
        return FPos == FText.size();
    }

private:
    bool AtEnd() const { return FPos >= FText.size(); }
    // The zero returned at the end matches no case, digit or word, so every check fails cleanly
    // there.
    char Peek() const { return AtEnd() ? '\0' : FText[FPos]; }

    void SkipSpace()
    {
        while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r'))
            ++FPos;
    }

    // substr clamps at the end of the text, so a short tail simply does not match.
    bool Expect(std::string_view AWord)
    {
        if (FText.substr(FPos, AWord.size()) != AWord)
            return false;
        FPos += AWord.size();
        return true;
    }

    // Anything not starting a container, string or word is tried as a number, so stray characters
    // fail there. Only containers add depth.
    bool ReadValue(TJsonValue &AValue, int ADepth)
    {
        switch (Peek()) {
        case '{':
            return ReadContainer(AValue, ADepth + 1, TKind::Object);
        case '[':
            return ReadContainer(AValue, ADepth + 1, TKind::Array);
        case '"':
            AValue.Kind = TKind::String;
            return ReadString(AValue.Text);
        case 't':
            AValue.Kind = TKind::True;
            return Expect("true");
        case 'f':
            AValue.Kind = TKind::False;
            return Expect("false");
        case 'n':
            AValue.Kind = TKind::Null;
            return Expect("null");
        default:
            AValue.Kind = TKind::Number;
            return ReadNumber(AValue.Text);
        }
    }

    // Objects and arrays differ only in their brackets and in the "name": before each item.
    bool ReadContainer(TJsonValue &AValue, int ADepth, TKind AKind)
    {
        // The top-level container has depth 1, so 512 nested brackets pass and 513 fail.
        if (ADepth > MaxDepth)
            return false;
        AValue.Kind = AKind;
        const bool IsObject = AKind == TKind::Object;
        const std::string_view Close = IsObject ? "}" : "]";
        // Skips the opening bracket that ReadValue already saw.
        ++FPos;
        SkipSpace();
        // Only an empty container can close here; after a comma an item is required, so "[1,]"
        // fails when ']' is read as a number.
        if (Expect(Close))
            return true;
        while (true) {
            SkipSpace();
            if (IsObject) {
                // Member names follow string rules; duplicate names are kept as separate members.
                std::string Name;
                if (Peek() != '"' || !ReadString(Name))
                    return false;
                SkipSpace();
                if (!Expect(":"))
                    return false;
                SkipSpace();
                AValue.Names.push_back(std::move(Name));
            }
            TJsonValue Item;
            if (!ReadValue(Item, ADepth))
                return false;
            AValue.Items.push_back(std::move(Item));
            SkipSpace();
            if (Expect(Close))
                return true;
            if (!Expect(","))
                return false;
        }
    }

    // Starts at the opening quote. Bytes other than quote and backslash are copied raw, including
    // control characters and any malformed UTF-8.
    bool ReadString(std::string &AText)
    {
        ++FPos;
        TUtf16Joiner Joiner(AText);
        while (!AtEnd()) {
            char Char = FText[FPos++];
            if (Char == '"') {
                Joiner.Flush();
                return true;
            }
            if (Char != '\\') {
                // Flushing before the raw byte keeps a lone high surrogate's U+FFFD in its own
                // place.
                Joiner.Flush();
                AText += Char;
                continue;
            }
            if (AtEnd())
                return false;
            char Escape = FText[FPos++];
            if (Escape == 'u') {
                // substr clamps, so fewer than four characters left gives a shorter view and
                // fails.
                std::string_view Hex = FText.substr(FPos, 4);
                if (Hex.size() != 4 || !IsHex(Hex[0]) || !IsHex(Hex[1]) || !IsHex(Hex[2]) || !IsHex(Hex[3]))
                    return false;
                FPos += 4;
                Joiner.Add(HexValue(Hex));
                continue;
            }
            Joiner.Flush();
            switch (Escape) {
            case '"':
                AText += '"';
                break;
            case '\\':
                AText += '\\';
                break;
            case '/':
                AText += '/';
                break;
            case 'b':
                AText += '\b';
                break;
            case 'f':
                AText += '\f';
                break;
            case 'n':
                AText += '\n';
                break;
            case 'r':
                AText += '\r';
                break;
            case 't':
                AText += '\t';
                break;
            default:
                return false;
            }
        }
        // The text ended without a closing quote.
        return false;
    }

    bool ReadDigits()
    {
        size_t Start = FPos;
        while (!AtEnd() && Peek() >= '0' && Peek() <= '9')
            ++FPos;
        return FPos > Start;
    }

    // Follows JSON's number grammar: no leading '+', and a leading 0 stands alone, so in "01" only
    // "0" is read and the following '1' fails the enclosing parse.
    bool ReadNumber(std::string &AText)
    {
        size_t Start = FPos;
        if (Peek() == '-')
            ++FPos;
        if (Peek() == '0')
            ++FPos;
        else if (!ReadDigits())
            return false;
        if (Peek() == '.') {
            ++FPos;
            if (!ReadDigits())
                return false;
        }
        if (Peek() == 'e' || Peek() == 'E') {
            ++FPos;
            if (Peek() == '+' || Peek() == '-')
                ++FPos;
            if (!ReadDigits())
                return false;
        }
        // Stores the literal unchanged, so "1.50" stays "1.50" until a getter converts it.
        AText.assign(FText.substr(Start, FPos - Start));
        return true;
    }

    std::string_view FText;
    size_t FPos = 0;
};

bool ParseJson(std::string_view AText, TJsonValue &AValue)
{
    return TJsonReader(AText).ReadDocument(AValue);
}

void WriteControl(std::string &AOut, char AChar)
{
    switch (AChar) {
    case '\b':
        AOut += "\\b";
        break;
    case '\f':
        AOut += "\\f";
        break;
    case '\n':
        AOut += "\\n";
        break;
    case '\r':
        AOut += "\\r";
        break;
    case '\t':
        AOut += "\\t";
        break;
    default: {
        static const char Hex[] = "0123456789abcdef";
        AOut += "\\u00";
        AOut += Hex[(AChar >> 4) & 0xF];
        AOut += Hex[AChar & 0xF];
    }
    }
}

// Control characters are written as escapes, so the text is standard JSON and keeps its line
// breaks through a file. Backslashes are paired the way the reader will: a backslash that starts
// an escape the reader knows is kept with its escape, so "\n" in a value arrives as a line feed;
// every other backslash is doubled, so the text always parses again and such a value comes back
// unchanged. Written exactly, every backslash is doubled, so a value arrives as it stands.
void WriteString(std::string &AOut, const std::string &AText, bool AExact)
{
    AOut += '"';
    for (size_t I = 0; I < AText.size(); ++I) {
        char Char = AText[I];
        if (Char == '"') {
            AOut += "\\\"";
        } else if (static_cast<unsigned char>(Char) < 0x20) {
            WriteControl(AOut, Char);
        } else if (Char != '\\') {
            AOut += Char;
        } else if (AExact) {
            AOut += "\\\\";
        } else {
            // For example a value holding backslash and 'x' (as in C:\x) is written C:\\x, while
            // backslash and 'n' is kept and reads back as a line feed.
            char Next = I + 1 < AText.size() ? AText[I + 1] : '\0';
            if (Next != '\0' && std::string_view("bfnrt/\\").find(Next) != std::string_view::npos) {
                AOut.append(AText, I, 2);
                ++I;
            } else if (Next == 'u' && I + 5 < AText.size() && IsHex(AText[I + 2]) && IsHex(AText[I + 3])
                       && IsHex(AText[I + 4]) && IsHex(AText[I + 5])) {
                AOut.append(AText, I, 6);
                I += 5;
            } else {
                AOut += "\\\\";
            }
        }
    }
    AOut += '"';
}

// Output is compact, with no spaces; numbers are written as their stored text, and Names[I] labels
// Items[I].
void WriteValue(std::string &AOut, const TJsonValue &AValue, bool AExact)
{
    switch (AValue.Kind) {
    case TKind::String:
        WriteString(AOut, AValue.Text, AExact);
        break;
    case TKind::Number:
        AOut += AValue.Text;
        break;
    case TKind::True:
        AOut += "true";
        break;
    case TKind::False:
        AOut += "false";
        break;
    case TKind::Null:
        AOut += "null";
        break;
    case TKind::Object:
    case TKind::Array: {
        const bool IsObject = AValue.Kind == TKind::Object;
        AOut += IsObject ? '{' : '[';
        for (size_t I = 0; I < AValue.Items.size(); ++I) {
            if (I > 0)
                AOut += ',';
            if (IsObject) {
                WriteString(AOut, AValue.Names[I], AExact);
                AOut += ':';
            }
            WriteValue(AOut, AValue.Items[I], AExact);
        }
        AOut += IsObject ? '}' : ']';
        break;
    }
    }
}

// Text uses the default non-exact form; ExactText passes true.
std::string WriteJson(const TJsonValue &AValue, bool AExact = false)
{
    std::string Result;
    WriteValue(Result, AValue, AExact);
    return Result;
}

// Parses the whole text as a number of type T; a leading "+" is allowed.
template <typename T>
bool ReadWhole(const std::string &AText, T &AValue)
{
    const char *First = AText.data();
    const char *Last = First + AText.size();
    // A leading '+' is skipped only when something other than '-' follows, so "+5" reads 5 while
    // "+-5" and a lone "+" fail.
    if (First != Last && *First == '+' && Last - First > 1 && First[1] != '-')
        ++First;
    auto [Ptr, Error] = std::from_chars(First, Last, AValue);
    // The whole text must be consumed: "12abc" fails, and an integer outside T's range fails with
    // result_out_of_range.
    return Error == std::errc() && Ptr == Last && First != Last;
}

double NumberValue(const std::string &AText)
{
    double Result = 0;
    // A literal such as 1e400 that overflows a double throws here.
    if (!ReadWhole(AText, Result) || !std::isfinite(Result))
        throw std::invalid_argument("number " + AText + " is out of range");
    return Result;
}

// Up to 15 significant digits; integral values have no fractional part.
std::string FormatNumber(double AValue)
{
    char Buffer[64];
    // General format with 15 digits: "1.50" gives "1.5", "100" stays "100", and 1e20 gives
    // "1e+20".
    auto Result = std::to_chars(Buffer, Buffer + sizeof(Buffer), AValue, std::chars_format::general, 15);
    return std::string(Buffer, Result.ptr);
}

// True for "-12" and "7"; false for "12.0", "1e3", "-" and "".
bool IsIntegerLiteral(const std::string &AText)
{
    size_t Start = !AText.empty() && AText[0] == '-' ? 1 : 0;
    return AText.size() > Start && AText.find_first_not_of("0123456789", Start) == std::string::npos;
}

template <typename T>
T ConvertInteger(const std::string &AText, const std::string &AName)
{
    T Result = 0;
    // "3000000000" fails for int but converts as int64_t.
    if (!ReadWhole(AText, Result))
        throw std::invalid_argument("'" + AText + "' is not a valid integer (member \"" + AName + "\")");
    return Result;
}

// Lines end at CR LF, LF or CR; a break at the very end starts no further line.
std::string WithCrLfLineEnds(const std::string &AText)
{
    std::string Result;
    Result.reserve(AText.size() + AText.size() / 16);
    size_t I = 0;
    while (I < AText.size()) {
        size_t End = AText.find_first_of("\r\n", I);
        if (End == std::string::npos)
            End = AText.size();
        Result.append(AText, I, End - I);
        Result += "\r\n";
        I = End;
        // CR LF counts as one break, so it is not doubled.
        if (I < AText.size() && AText[I] == '\r' && I + 1 < AText.size() && AText[I + 1] == '\n')
            ++I;
        ++I;
    }
    return Result;
}

std::string Utf16ToUtf8(const std::string &ABytes, size_t AStart, bool ABigEndian)
{
    std::string Result;
    TUtf16Joiner Joiner(Result);
    // Reads byte pairs; an odd trailing byte is ignored. Little-endian 0x41 0x00 gives 'A'.
    for (size_t I = AStart; I + 1 < ABytes.size(); I += 2) {
        unsigned char First = ABytes[I], Second = ABytes[I + 1];
        Joiner.Add(ABigEndian ? (First << 8 | Second) : (Second << 8 | First));
    }
    Joiner.Flush();
    return Result;
}

// A UTF-8 mark is removed, a UTF-16 mark chooses the byte order, and text without a mark is
// returned unchanged.
std::string DecodeFileText(const std::string &ABytes)
{
    if (ABytes.starts_with("\xEF\xBB\xBF"))
        return ABytes.substr(3);
    if (ABytes.starts_with("\xFF\xFE"))
        return Utf16ToUtf8(ABytes, 2, false);
    if (ABytes.starts_with("\xFE\xFF"))
        return Utf16ToUtf8(ABytes, 2, true);
    return ABytes;
}

// Splits at '/'. A piece may start with a double-quoted part in which '/' is ordinary and ""
// stands for one quote; text after the closing quote runs on to the next '/'. Example:
// a=1/"b=x/y"z/c gives "a=1", "b=x/yz" and "c".
std::vector<std::string> SplitCommand(const std::string &ACommand)
{
    std::vector<std::string> Pieces;
    size_t I = 0;
    while (true) {
        std::string Piece;
        if (I < ACommand.size() && ACommand[I] == '"') {
            for (++I; I < ACommand.size(); ++I) {
                if (ACommand[I] != '"') {
                    Piece += ACommand[I];
                } else if (I + 1 < ACommand.size() && ACommand[I + 1] == '"') {
                    Piece += '"';
                    ++I;
                } else {
                    ++I;
                    break;
                }
            }
        }
        // find gives npos when no '/' remains, and min turns it into the end of the text; an empty
        // command yields one empty piece.
        size_t End = std::min(ACommand.find('/', I), ACommand.size());
        Piece.append(ACommand, I, End - I);
        Pieces.push_back(std::move(Piece));
        if (End == ACommand.size())
            return Pieces;
        I = End + 1;
    }
}

} // namespace

// No object until one is parsed or set, so HasObject is false.
TJsonData::TJsonData() = default;

TJsonData::TJsonData(const std::string &AText)
{
    SetText(AText);
}

// A deep copy: the copy's tree is independent of the source.
TJsonData::TJsonData(const TJsonData &ASource)
    : FJSONObject(ASource.FJSONObject ? std::make_unique<TJsonValue>(*ASource.FJSONObject) : nullptr)
{}

TJsonData::TJsonData(TJsonData &&ASource) noexcept = default;

TJsonData &TJsonData::operator=(const TJsonData &ASource)
{
    // Without the guard the new tree would be built from the one being replaced.
    if (this != &ASource)
        FJSONObject = ASource.FJSONObject ? std::make_unique<TJsonValue>(*ASource.FJSONObject) : nullptr;
    return *this;
}

TJsonData &TJsonData::operator=(TJsonData &&ASource) noexcept = default;

TJsonData::~TJsonData() = default;

std::string TJsonData::Text() const
{
    // Gives "" with no object and "{}" for an empty object.
    return FJSONObject ? WriteJson(*FJSONObject) : std::string();
}

std::string TJsonData::ExactText() const
{
    return FJSONObject ? WriteJson(*FJSONObject, true) : std::string();
}

// The old object is dropped first, so invalid text, or valid JSON that is an array or scalar,
// leaves no object.
void TJsonData::SetText(const std::string &AText)
{
    FJSONObject.reset();
    auto Value = std::make_unique<TJsonValue>();
    if (ParseJson(AText, *Value) && Value->Kind == TKind::Object)
        FJSONObject = std::move(Value);
}

bool TJsonData::HasObject() const
{
    return FJSONObject != nullptr;
}

int TJsonData::Count() const
{
    return FJSONObject ? int(FJSONObject->Items.size()) : 0;
}

// Out-of-range indexes give "" rather than failing.
std::string TJsonData::Names(int AIndex) const
{
    if (AIndex < 0 || AIndex >= Count())
        return "";
    return FJSONObject->Names[AIndex];
}

// Returns the first member of the name, so later duplicates are unreachable here.
const TJsonValue *TJsonData::Find(const std::string &AName) const
{
    if (!FJSONObject)
        return nullptr;
    for (size_t I = 0; I < FJSONObject->Names.size(); ++I)
        if (FJSONObject->Names[I] == AName)
            return &FJSONObject->Items[I];
    return nullptr;
}

// Numbers come back in 15-digit form ("1.50" as "1.5"); objects and arrays give "", and a number
// that overflows is logged and gives "".
std::string TJsonData::Values(const std::string &AName) const
{
    try {
        const TJsonValue *Value = Find(AName);
        if (!Value)
            return "";
        switch (Value->Kind) {
        case TKind::String:
            return Value->Text;
        case TKind::Number:
            return FormatNumber(NumberValue(Value->Text));
        case TKind::True:
            return "true";
        case TKind::False:
            return "false";
        case TKind::Null:
            return "null";
        default:
            return "";
        }
    } catch (const std::exception &E) {
        DebugOutput("TJsonData.GetValues - " + std::string(E.what()));
        return "";
    }
}

// A replaced member moves to the end, since the old one is deleted and the new one appended. An
// empty name only deletes, though it still creates an empty object when there was none.
void TJsonData::SetMember(const std::string &AName, TJsonValue AValue)
{
    if (!FJSONObject)
        FJSONObject = std::make_unique<TJsonValue>();
    Delete(AName);
    if (AName.empty())
        return;
    FJSONObject->Names.push_back(AName);
    FJSONObject->Items.push_back(std::move(AValue));
}

void TJsonData::SetValues(const std::string &AName, const std::string &AValue)
{
    // The value is always stored as a string, even text like "12".
    SetMember(AName, TJsonValue{TKind::String, AValue, {}, {}});
}

// Each member is found through the queue of its name's living members, oldest first, so a
// value removes what SetValues would remove (the first member of its name) without a search.
void TJsonData::SetValues(const std::vector<std::pair<std::string, std::string>> &AValues)
{
    if (AValues.empty())
        return;
    if (!FJSONObject)
        FJSONObject = std::make_unique<TJsonValue>();
    struct TQueue {
        std::vector<size_t> Members;
        size_t Head = 0;
    };
    // Worked case: members a:1, b:2, a:3 and values (a,x),(a,y). The first kills index 0 and
    // queues new index 3, the second kills index 2, leaving b:2, a:"x", a:"y", which two SetValues
    // calls would also give.
    std::vector<std::string> Names = std::move(FJSONObject->Names);
    std::vector<TJsonValue> Items = std::move(FJSONObject->Items);
    // Removals are marked rather than erased, so each costs constant time; the survivors are
    // copied back in order below.
    std::vector<bool> Alive(Names.size(), true);
    std::unordered_map<std::string, TQueue> ByName;
    for (size_t I = 0; I < Names.size(); ++I)
        ByName[Names[I]].Members.push_back(I);
    for (const auto &[Name, Value] : AValues) {
        TQueue &Queue = ByName[Name];
        if (Queue.Head < Queue.Members.size())
            Alive[Queue.Members[Queue.Head++]] = false;
        if (Name.empty())
            continue;
        // The new member joins the back of its queue, so a later value of the same name removes
        // it.
        Queue.Members.push_back(Names.size());
        Names.push_back(Name);
        Items.push_back(TJsonValue{TKind::String, Value, {}, {}});
        Alive.push_back(true);
    }
    FJSONObject->Names.clear();
    FJSONObject->Items.clear();
    for (size_t I = 0; I < Names.size(); ++I) {
        if (!Alive[I])
            continue;
        FJSONObject->Names.push_back(std::move(Names[I]));
        FJSONObject->Items.push_back(std::move(Items[I]));
    }
}

// The text a numeric getter converts: a string's content, or a number's own text when it is a
// plain integer (so 64-bit values keep every digit), else its 15-digit form.
std::string TJsonData::NumberText(const std::string &AName, const char *AKind) const
{
    // Callers check Find first, so Value is not null here.
    const TJsonValue *Value = Find(AName);
    if (Value->Kind == TKind::String)
        return Value->Text;
    if (Value->Kind == TKind::Number)
        return IsIntegerLiteral(Value->Text) ? Value->Text : FormatNumber(NumberValue(Value->Text));
    throw std::invalid_argument("member \"" + AName + "\" is not " + AKind);
}

int TJsonData::Integers(const std::string &AName) const
{
    // A missing member gives 0; a member that cannot be converted throws to the caller.
    return Find(AName) ? ConvertInteger<int>(NumberText(AName, "an integer"), AName) : 0;
}

void TJsonData::SetIntegers(const std::string &AName, int AValue)
{
    SetInt64s(AName, AValue);
}

std::int64_t TJsonData::Int64s(const std::string &AName) const
{
    return Find(AName) ? ConvertInteger<std::int64_t>(NumberText(AName, "an integer"), AName) : 0;
}

void TJsonData::SetInt64s(const std::string &AName, std::int64_t AValue)
{
    // Stored as a JSON number, not a string.
    SetMember(AName, TJsonValue{TKind::Number, std::to_string(AValue), {}, {}});
}

double TJsonData::Doubles(const std::string &AName) const
{
    if (!Find(AName))
        return 0;
    // Numbers pass through their 15-digit form, so a literal with more digits is rounded to 15
    // before conversion; a string such as "1e3" gives 1000.
    std::string Text = NumberText(AName, "a number");
    double Result = 0;
    if (!ReadWhole(Text, Result) || !std::isfinite(Result))
        throw std::invalid_argument("'" + Text + "' is not a valid number (member \"" + AName + "\")");
    return Result;
}

void TJsonData::SetDoubles(const std::string &AName, double AValue)
{
    if (!std::isfinite(AValue))
        throw std::invalid_argument("TJsonData.SetDoubles - member \"" + AName
                                    + "\" cannot hold a value that is not finite");
    char Buffer[64];
    // Shortest round-trip form, so 0.1 stays "0.1" and 2.0 becomes "2".
    auto Result = std::to_chars(Buffer, Buffer + sizeof(Buffer), AValue);
    SetMember(AName, TJsonValue{TKind::Number, std::string(Buffer, Result.ptr), {}, {}});
}

bool TJsonData::Booleans(const std::string &AName) const
{
    // True only for the integer 1, number or string; a JSON true literal is not a number and makes
    // Int64s throw.
    return Find(AName) && Int64s(AName) == 1;
}

void TJsonData::SetBooleans(const std::string &AName, bool AValue)
{
    SetIntegers(AName, AValue ? 1 : 0);
}

std::unique_ptr<TJsonData> TJsonData::GetJsonData(const std::string &AName) const
{
    // Always a new record; a missing or non-object member gives one with no object.
    auto Result = std::make_unique<TJsonData>();
    const TJsonValue *Value = Find(AName);
    if (Value && Value->Kind == TKind::Object)
        Result->SetText(WriteJson(*Value));
    return Result;
}

std::unique_ptr<TJsonData> TJsonData::GetJsonData(int AIndex) const
{
    if (AIndex < 0 || AIndex >= Count())
        return std::make_unique<TJsonData>();
    const TJsonValue &Value = FJSONObject->Items[AIndex];
    return std::make_unique<TJsonData>(Value.Kind == TKind::Object ? WriteJson(Value) : std::string());
}

// "" for a missing or non-object member, as Text gives for a record with no object.
std::string TJsonData::GetJsonText(const std::string &AName) const
{
    return GetJsonData(AName)->Text();
}

std::string TJsonData::GetJsonText(int AIndex) const
{
    return GetJsonData(AIndex)->Text();
}

void TJsonData::SetJsonData(const std::string &AName, const std::string &AText)
{
    TJsonValue Value;
    // Any JSON value is stored, not only objects; text that does not parse removes the member
    // instead.
    if (ParseJson(AText, Value)) {
        SetMember(AName, std::move(Value));
    } else {
        if (!FJSONObject)
            FJSONObject = std::make_unique<TJsonValue>();
        Delete(AName);
    }
}

// Deletes the first member with that index's name, which is the one at AIndex only when no earlier
// member shares the name.
void TJsonData::Delete(int AIndex)
{
    if (AIndex >= 0 && AIndex < Count())
        Delete(std::string(FJSONObject->Names[AIndex]));
}

// Removes only the first matching member; later duplicates stay.
void TJsonData::Delete(const std::string &AName)
{
    if (!FJSONObject)
        return;
    auto &Names = FJSONObject->Names;
    for (size_t I = 0; I < Names.size(); ++I) {
        if (Names[I] == AName) {
            Names.erase(Names.begin() + I);
            FJSONObject->Items.erase(FJSONObject->Items.begin() + I);
            return;
        }
    }
}

// A file that cannot be opened leaves no object and is not an error; only a read failure throws.
void TJsonData::LoadFromFile(const std::string &AFileName)
{
    std::ifstream File(AFileName, std::ios::binary);
    if (!File) {
        SetText("");
        return;
    }
    std::string Bytes((std::istreambuf_iterator<char>(File)), std::istreambuf_iterator<char>());
    // Reaching the end of the file sets eof and fail but not bad, so only a real read error
    // throws.
    if (File.bad())
        throw std::runtime_error("TJsonData.LoadFromFile - cannot read " + AFileName);
    // CR LF counts as JSON whitespace; raw line breaks inside strings become CR LF.
    SetText(WithCrLfLineEnds(DecodeFileText(Bytes)));
}

void TJsonData::SaveToFile(const std::string &AFileName) const
{
    std::ofstream File(AFileName, std::ios::binary | std::ios::trunc);
    // Text has no raw line breaks because control characters are escaped, so this only appends a
    // final CR LF: "{}" is saved as "{}\r\n", and a record with no object saves an empty file.
    File << WithCrLfLineEnds(Text());
    File.close();
    // Checked after close so a failed write or flush is also caught.
    if (!File)
        throw std::runtime_error("TJsonData.SaveToFile - cannot write " + AFileName);
}

std::string CommandToJsonText(const std::string &ACommand)
{
    TJsonData Data;
    CommandToJsonData(ACommand, Data);
    return Data.Text();
}

// Example: "cmd/a=C:\x/k=a=b" gives a:"C:/x" and k:"a=b"; "cmd" has no '=' and is skipped. Values
// are strings and replace the first members of the same names already in AJsonData.
void CommandToJsonData(const std::string &ACommand, TJsonData &AJsonData)
{
    std::vector<std::pair<std::string, std::string>> Values;
    for (const std::string &Piece : SplitCommand(ACommand)) {
        size_t Equals = Piece.find('=');
        if (Equals == std::string::npos)
            continue;
        std::string Value = Piece.substr(Equals + 1);
        std::replace(Value.begin(), Value.end(), '\\', '/');
        Values.emplace_back(Piece.substr(0, Equals), std::move(Value));
    }
    AJsonData.SetValues(Values);
}
