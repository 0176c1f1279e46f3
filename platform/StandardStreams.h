#pragma once

#include <cstddef>
#include <string_view>

// The process's standard streams as handles, for writers that must not go through buffers
// (the debug channel, messages written at exit) and readers woken by an event loop. On Windows
// a handle is the system's handle as a number.

int StandardInputHandle();
int StandardErrorHandle();
// Writes the whole text to the handle, going on after an interrupted write; stops at a failure.
void WriteAll(int AHandle, std::string_view AText);
// Reads what is there, at most ASize bytes; 0 at the end of the input, below 0 on a failure.
long ReadSome(int AHandle, char *ABuffer, std::size_t ASize);
// Points standard error at the null device and answers a handle that still writes to the real
// one; answers StandardErrorHandle() when that cannot be done.
int SilenceStandardError();
