#pragma once

#include <optional>
#include <string>

class TJsonData;

// The marker by which a page offers functions to board programs:
// <meta name="vemto-board-functions" content="VemtoSim.led VemtoSim.pwm">.
inline constexpr const char *BoardFunctionsMeta = "vemto-board-functions";

// The script that asks a page to run the call of a BoardCall message: the page runs it only when
// it offers the function, with the message's literal arguments. None when the message holds
// anything but such a call, whoever sent it.
std::optional<std::string> BoardCallScript(const TJsonData &AMessage);
