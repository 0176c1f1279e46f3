#pragma once

#include <optional>
#include <string>
#include <vector>

// Cuts a text into the texts of the flat JSON objects it holds, whatever lies between them (an
// array's brackets and commas, blanks, line breaks). Inside string values the escapes for a
// line feed, a TAB and a backspace become those characters (a line feed as CR LF); every other
// escape is kept for the JSON reader.
class TphpArrayToStringList
{
public:
    enum class TStateType { stNone, stStarted, stString, stEscape, stEnd };

    // Where an object lies in the text: the offsets of its opening and closing braces.
    struct TSpan {
        std::size_t First = 0;
        std::size_t Last = 0;
    };

    // Appends the text of every complete object in AText to AList; always true.
    bool StringToStringList(const std::string &AText, std::vector<std::string> &AList);
    // The same, also appending where each object lies in AText to ASpans.
    bool StringToStringList(const std::string &AText, std::vector<std::string> &AList, std::vector<TSpan> &ASpans);
    // Where the object the text ended inside began, when it ended inside one.
    std::optional<std::size_t> Unfinished() const;

private:
    void do_Step();

    const std::string *FText = nullptr;
    std::vector<std::string> *FList = nullptr;
    std::string FLine;
    std::size_t FIndex = 0;
    char FCurrentChar = 0;
    TStateType FState = TStateType::stNone;
    std::vector<TSpan> *FSpans = nullptr;
    std::size_t FObjectStart = 0;
};

// Runs a fresh splitter over AText; answers its result.
bool JsonObjectsToStringList(const std::string &AText, std::vector<std::string> &AList);
