#pragma once

#include <QDateTime>
#include <functional>
#include <string>
#include <vector>

// Small system services: indentation, board clock text, MAC address, processes and the
// desktop shell.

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

using TShellOpenHandler = std::function<void(const std::string &AFileName,
                                             const std::vector<std::string> &AArguments,
                                             const std::string &AFolder)>;
// Opens an http or https address in the desktop's browser (text with a scheme is never taken for
// a file or a program; other schemes are refused with a debug line), a file or folder with the
// desktop, or starts the program named by its full path with exactly these arguments, each one
// passed as it stands (no shell, no splitting into words).
void ShellOpen(const std::string &AFileName, const std::vector<std::string> &AArguments = {},
               const std::string &AFolder = "");
// Replaces what ShellOpen does (tests record the calls); an empty handler restores the
// desktop. Answers the handler that was in force.
TShellOpenHandler SetShellOpenHandler(TShellOpenHandler AHandler);
