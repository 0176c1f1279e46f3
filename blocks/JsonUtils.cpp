/*
 * Scans a text one character at a time through a small state machine, copying each run from an
 * opening brace to the next closing brace outside a string into the list and recording its
 * offsets. Braces and quotes inside strings do not count, and escape sequences are rewritten as
 * they are copied. Each call resets all state, so one splitter can be reused; Unfinished reads the
 * state the last scan ended in.
 */
#include "blocks/JsonUtils.h"

bool TphpArrayToStringList::StringToStringList(const std::string &AText, std::vector<std::string> &AList)
{
    std::vector<TSpan> Spans;
    return StringToStringList(AText, AList, Spans);
}

bool TphpArrayToStringList::StringToStringList(const std::string &AText, std::vector<std::string> &AList,
                                               std::vector<TSpan> &ASpans)
{
    FSpans = &ASpans;
    FText = &AText;
    FList = &AList;
    FLine.clear();
    FIndex = 0;
    FCurrentChar = 0;
    FState = TStateType::stNone;
    while (true) {
        ++FIndex;
        // FIndex counts from 1, so the character read is at FIndex - 1; past the end, or at an
        // embedded NUL, it is '\0' and the scan stops.
        FCurrentChar = FIndex <= AText.size() ? AText[FIndex - 1] : '\0';
        if (FCurrentChar == '\0')
            break;
        do_Step();
    }
    // Once more past the end, so that an object closed by the text's last character is kept.
    do_Step();
    return true;
}

void TphpArrayToStringList::do_Step()
{
    switch (FState) {
    case TStateType::stNone:
        if (FCurrentChar == '{') {
            FLine = "{";
            FObjectStart = FIndex - 1;
            FState = TStateType::stStarted;
        }
        break;
    case TStateType::stStarted:
        if (FCurrentChar == '\0')
            break;
        FLine += FCurrentChar;
        if (FCurrentChar == '"')
            FState = TStateType::stString;
        else if (FCurrentChar == '}')
            FState = TStateType::stEnd;
        break;
    case TStateType::stString:
        if (FCurrentChar == '\0')
            break;
        if (FCurrentChar == '\\') {
            FState = TStateType::stEscape;
            break;
        }
        FLine += FCurrentChar;
        if (FCurrentChar == '"')
            FState = TStateType::stStarted;
        break;
    case TStateType::stEscape:
        // The escape's backslash was dropped on entry; an escape that ends the text appends
        // nothing.
        if (FCurrentChar == 'b')
            FLine += '\b';
        else if (FCurrentChar == 'n')
            FLine += "\r\n";
        else if (FCurrentChar == 't')
            FLine += '\t';
        else if (FCurrentChar != '\0') {
            FLine += '\\';
            FLine += FCurrentChar;
        }
        FState = TStateType::stString;
        break;
    case TStateType::stEnd:
        // Example: in x{} the braces are read at FIndex 2 and 3, so the span recorded one step
        // later is {1, 2}.
        FList->push_back(FLine);
        // The closing brace was the character before this one.
        FSpans->push_back({FObjectStart, FIndex - 2});
        FState = TStateType::stNone;
        // The character after a closing brace may open the next object at once: "}{".
        do_Step();
        break;
    }
}

std::optional<std::size_t> TphpArrayToStringList::Unfinished() const
{
    // A scan that ended inside an object, even inside a string or an escape, reports that object's
    // opening brace.
    if (FState == TStateType::stNone)
        return std::nullopt;
    return FObjectStart;
}

bool JsonObjectsToStringList(const std::string &AText, std::vector<std::string> &AList)
{
    TphpArrayToStringList Splitter;
    return Splitter.StringToStringList(AText, AList);
}
