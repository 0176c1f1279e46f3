#pragma once

#include <string>
#include <vector>

// The command line split into parameters and "-" switches (stored as name=value).
class TPara
{
public:
    // Filled on first use from the application's arguments (none without an application).
    static TPara &Obj();

    // Refills from the arguments that follow the program name.
    void Assign(const std::vector<std::string> &AArguments);

    const std::vector<std::string> &Parameters() const { return FParameters; }
    const std::vector<std::string> &Switchs() const { return FSwitchs; }
    // Every argument in command-line order, switches included as given.
    const std::vector<std::string> &Arguments() const { return FArguments; }

private:
    std::vector<std::string> FParameters;
    std::vector<std::string> FSwitchs;
    std::vector<std::string> FArguments;
};

// True when a switch with that name (the part before "=") was given, case ignored.
bool HasSwitch(const std::string &AName);
