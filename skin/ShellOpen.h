#pragma once

#include <functional>
#include <string>
#include <vector>

// The desktop shell: addresses, files and folders opened as the desktop opens them.

using TShellOpenHandler = std::function<void(const std::string &AFileName, const std::vector<std::string> &AArguments,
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
