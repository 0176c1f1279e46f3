#pragma once

#include <cstddef>
#include <string>

// Texts shared by name between the processes of one user through shared memory regions.
// A region holds UTF-16LE code units ending at the first zero unit; it starts at 32768 bytes
// and grows to fit a longer text, so no text is cut.
class TNamedShareMemory
{
public:
    static std::size_t RegionSize() { return 32768; }

    // The text stored under AName; empty when no process has written it.
    static std::string Read(const std::string &AName);
    // Stores AMsg (UTF-8) under AName; the region stays readable while this process runs.
    static bool Write(const std::string &AName, const std::string &AMsg);
};
