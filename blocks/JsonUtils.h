#pragma once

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

    // Appends the text of every complete object in AText to AList; always true.
    bool StringToStringList(const std::string &AText, std::vector<std::string> &AList);

private:
    void do_Step();

    const std::string *FText = nullptr;
    std::vector<std::string> *FList = nullptr;
    std::string FLine;
    std::size_t FIndex = 0;
    char FCurrentChar = 0;
    TStateType FState = TStateType::stNone;
};

// Runs a fresh splitter over AText; answers its result.
bool JsonObjectsToStringList(const std::string &AText, std::vector<std::string> &AList);
