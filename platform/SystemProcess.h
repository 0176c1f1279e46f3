#pragma once

#include <cstdint>
#include <string>

// Who the running process belongs to, and the priorities of the process and its threads.

// The user the process runs for, as a number that tells users apart on this computer: the user
// id on POSIX systems, the logon session's id on Windows.
unsigned CurrentUserId();
// Whether the process runs with the system administrator's rights (on Windows, an elevated
// token).
bool RunsAsAdministrator();
// The system's id of the calling thread.
int CurrentThreadId();
// The processor time the calling thread has used so far, in microseconds.
std::int64_t CurrentThreadCpuMicroseconds();
// Asks for the process's priority as a niceness (-20 highest, 19 lowest); false when refused.
// Windows has classes in place of niceness: -10 and below asks for the real-time class, which
// the system grants as the high class to a process without the privilege.
bool SetProcessNiceness(int ANiceness);
// The same for one thread of the process, by its system id.
bool SetThreadNiceness(int AThreadId, int ANiceness);
// The calling thread's name as debuggers and system monitors show it (at most 15 characters).
void SetCurrentThreadName(const std::string &AName);
// Ends a process of this user at once, whatever it is doing; false when there is no such
// process or it may not be ended.
bool EndProcess(std::int64_t AProcessId);
