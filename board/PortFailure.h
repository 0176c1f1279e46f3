#pragma once

#include <string>

// The link's text for a port that opened but where no board answered.
constexpr const char *PortNoAnswer = "no board answers";

// A short sentence in the interface language that tells the user why the port APort could not
// be opened; ALastError is the link's text for the failure, which carries the platform's error
// number as "(Error: N)", such as "Unable to open com port (Error: 16): Device or resource busy".
std::string PortFailureText(const std::string &APort, const std::string &ALastError);
