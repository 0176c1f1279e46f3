#pragma once

#include <QDateTime>
#include <string>
#include <vector>

// Small system services: indentation, board clock text, MAC address and processes.

// Each leading group of four blanks becomes one tab.
std::string TabifyIndent(const std::string &ALine);
// "(yyyy, m, d, 0, h, n, s, 0)" of the given or the current local time, as a MicroPython RTC
// tuple written without leading zeros.
std::string GetBoardDateTime(const QDateTime &ATime);
std::string GetBoardDateTime();
// Twelve lower-case hex digits of the first non-loopback adapter; "" when there is none.
std::string GetMacAddress();
// True for a 32-bit process on a 64-bit system.
bool IsWindows64();
// Runs the command through the system shell in AFolder ("" = current folder) and answers
// standard output and standard error joined; "" when it cannot be started.
std::string RunCommand(const std::string &ACommand, const std::string &AFolder);
