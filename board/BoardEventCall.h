#pragma once

#include <optional>
#include <string>
#include <string_view>

// A board event that asks pages to call one of their functions, read from the text a board
// program prints: the function's dotted name and its literal arguments. Only one call whose
// arguments are numbers, strings, true, false or null is taken, optionally behind the guard
// "window.NAME &&" that the board library puts before it and an ending ";". Nothing the board
// prints ever runs as script: a page runs the call only when it offers that function.
class TBoardEventCall
{
public:
    // The call the script holds, or none when it holds anything else.
    static std::optional<TBoardEventCall> Parse(std::string_view AScript);

    // "VemtoSim.led"
    const std::string &Function() const { return FFunction; }
    // The arguments as a JSON array: "[2,1]".
    const std::string &Arguments() const { return FArguments; }

private:
    std::string FFunction;
    std::string FArguments;
};
