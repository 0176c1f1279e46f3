#pragma once

#include "board/BoardPort.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// A port that is no serial device of the system but a board inside the program, known by its
// name. The part of the program that holds such a board registers it at start; the link makes
// every port through MakeBoardPort and knows no more of it than this.
struct TNamedPort {
    std::string Name;
    // Its entry in the list of ports, in the interface language.
    std::function<std::string()> Caption;
    std::function<std::unique_ptr<TBoardPort>()> Make;
    // Why it could not be opened, for the student, from the link's text for the failure.
    std::function<std::string(const std::string &ALastError)> FailureText;
};

// Registers APort, replacing one of the same name. GUI thread, before the link uses it.
void RegisterNamedPort(TNamedPort APort);
// The port registered under exactly AName, or none.
const TNamedPort *FindNamedPort(const std::string &AName);
const std::vector<TNamedPort> &NamedPorts();
// The named port of AName, or else the serial port of that name.
std::unique_ptr<TBoardPort> MakeBoardPort(const std::string &AName);
