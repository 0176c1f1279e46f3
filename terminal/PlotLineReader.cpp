#include "terminal/PlotLineReader.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace {

bool IsSeparator(char C)
{
    return C == ' ' || C == '\t' || C == ',' || C == ';';
}

bool IsNameStart(char C)
{
    const auto Byte = static_cast<unsigned char>(C);
    return std::isalpha(Byte) || C == '_' || Byte >= 0x80;
}

// Letters of any script (UTF-8 bytes), digits, blanks inside and a few signs that units and
// indices use: "temp (C)", "a[0]", "humidity %". Quotes, prompts and markers are no names.
bool IsNameCharacter(char C)
{
    const auto Byte = static_cast<unsigned char>(C);
    return IsNameStart(C) || std::isdigit(Byte) || std::string_view(" .-()[]/%").find(C) != std::string_view::npos;
}

// The number at AAt when it ends where the line or a separator does; AAt then stands behind it.
// A number too large for a double still is one, read as infinite.
std::optional<double> NumberAt(std::string_view ALine, std::size_t &AAt)
{
    double Value = 0;
    const char *First = ALine.data() + AAt;
    const char *Last = ALine.data() + ALine.size();
    const auto [End, Error] = std::from_chars(First, Last, Value);
    if (End == First || (End != Last && !IsSeparator(*End)))
        return std::nullopt;
    if (Error == std::errc::result_out_of_range)
        Value = std::numeric_limits<double>::infinity();
    else if (Error != std::errc())
        return std::nullopt;
    AAt = static_cast<std::size_t>(End - ALine.data());
    return Value;
}

// The name of a `name: value` or `name=value` pair at AAt, with AAt then standing on its value.
std::optional<std::string> NameAt(std::string_view ALine, std::size_t &AAt)
{
    const std::size_t Sign = ALine.find_first_of(":=", AAt);
    if (Sign == std::string_view::npos || !IsNameStart(ALine[AAt]))
        return std::nullopt;
    std::string_view Name = ALine.substr(AAt, Sign - AAt);
    while (!Name.empty() && Name.back() == ' ')
        Name.remove_suffix(1);
    if (Name.size() > TPlotLineReader::MaxNameLength)
        return std::nullopt;
    for (const char C : Name)
        if (!IsNameCharacter(C))
            return std::nullopt;
    AAt = Sign + 1;
    while (AAt < ALine.size() && ALine[AAt] == ' ')
        ++AAt;
    return std::string(Name);
}

bool Drawable(double AValue)
{
    return std::isfinite(AValue) && std::abs(AValue) <= TPlotLineReader::LargestValue;
}

} // namespace

std::optional<std::vector<TPlotValue>> TPlotLineReader::Parse(std::string_view ALine)
{
    if (ALine.size() > MaxLineLength)
        return std::nullopt;
    std::vector<TPlotValue> Result;
    bool Data = false;
    int Column = 0;
    for (std::size_t At = 0;;) {
        while (At < ALine.size() && IsSeparator(ALine[At]))
            ++At;
        if (At == ALine.size())
            break;
        ++Column;
        std::optional<std::string> Name;
        std::optional<double> Value = NumberAt(ALine, At);
        if (!Value) {
            Name = NameAt(ALine, At);
            if (!Name || At == ALine.size())
                return std::nullopt;
            Value = NumberAt(ALine, At);
            if (!Value)
                return std::nullopt;
        }
        Data = true;
        if (Drawable(*Value))
            Result.push_back({Name ? *Name : std::to_string(Column), *Value});
    }
    if (!Data)
        return std::nullopt;
    return Result;
}

std::vector<std::vector<TPlotValue>> TPlotLineReader::Read(std::string_view AText)
{
    std::vector<std::vector<TPlotValue>> Result;
    while (!AText.empty()) {
        const std::size_t End = AText.find_first_of("\r\n");
        const std::string_view Piece = AText.substr(0, End);
        if (FLine.size() + Piece.size() > MaxLineLength)
            FOverlong = true;
        else
            FLine += Piece;
        if (End == std::string_view::npos)
            break;
        do_EndLine(Result);
        AText.remove_prefix(End + 1);
    }
    return Result;
}

void TPlotLineReader::Clear()
{
    FLine.clear();
    FOverlong = false;
}

void TPlotLineReader::do_EndLine(std::vector<std::vector<TPlotValue>> &AResult)
{
    if (!FOverlong)
        if (std::optional<std::vector<TPlotValue>> Values = Parse(FLine))
            AResult.push_back(std::move(*Values));
    Clear();
}
