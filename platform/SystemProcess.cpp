/*
 * Gives the rest of the program plain functions for the user, elevation, thread identity, CPU
 * time, priority, thread names and ending a process. Functions that report a failure answer 0 or
 * false rather than an error number. Niceness uses the POSIX scale, where a lower value is more
 * urgent; on Windows it is mapped by ranges onto priority classes and thread priorities.
 */
#include "platform/SystemProcess.h"

#ifdef _WIN32

#include "platform/WideText.h"

#include <windows.h>

unsigned CurrentUserId()
{
    // Session stays 0 if the lookup fails, so on Windows the answer is this process's session
    // number, with 0 for a failure.
    DWORD Session = 0;
    ProcessIdToSessionId(GetCurrentProcessId(), &Session);
    return static_cast<unsigned>(Session);
}

bool RunsAsAdministrator()
{
    HANDLE Token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &Token))
        return false;
    TOKEN_ELEVATION Elevation{};
    DWORD Size = 0;
    const bool Known = GetTokenInformation(Token, TokenElevation, &Elevation, sizeof(Elevation), &Size);
    CloseHandle(Token);
    // If the token or its elevation cannot be read, the process counts as not elevated.
    return Known && Elevation.TokenIsElevated != 0;
}

int CurrentThreadId()
{
    return static_cast<int>(GetCurrentThreadId());
}

// Kernel and user time together, counted in steps of 100 ns.
std::int64_t CurrentThreadCpuMicroseconds()
{
    FILETIME Created{}, Exited{}, Kernel{}, User{};
    if (!GetThreadTimes(GetCurrentThread(), &Created, &Exited, &Kernel, &User))
        return 0;
    const auto Steps = [](const FILETIME &ATime) {
        return (static_cast<std::int64_t>(ATime.dwHighDateTime) << 32) | ATime.dwLowDateTime;
    };
    // Dividing the 100 ns steps by 10 gives microseconds: 25,000,000 steps (2.5 s) answer
    // 2,500,000.
    return (Steps(Kernel) + Steps(User)) / 10;
}

// Niceness in steps of five, as the thread registry hands it out, onto the system's classes;
// the real-time class is granted as the high class to a process without the privilege.
bool SetProcessNiceness(int ANiceness)
{
    DWORD Class = NORMAL_PRIORITY_CLASS;
    // The first matching range wins: -7 gives the high class, -3 above normal, 3 below normal and
    // 12 idle.
    if (ANiceness <= -10)
        Class = REALTIME_PRIORITY_CLASS;
    else if (ANiceness <= -5)
        Class = HIGH_PRIORITY_CLASS;
    else if (ANiceness < 0)
        Class = ABOVE_NORMAL_PRIORITY_CLASS;
    else if (ANiceness >= 10)
        Class = IDLE_PRIORITY_CLASS;
    else if (ANiceness > 0)
        Class = BELOW_NORMAL_PRIORITY_CLASS;
    return SetPriorityClass(GetCurrentProcess(), Class) != 0;
}

bool SetThreadNiceness(int AThreadId, int ANiceness)
{
    // Any value at or below -20 keeps time-critical; for example -12 gives highest, -3 normal and
    // 7 below normal.
    int Priority = THREAD_PRIORITY_TIME_CRITICAL;
    if (ANiceness >= 19)
        Priority = THREAD_PRIORITY_IDLE;
    else if (ANiceness >= 10)
        Priority = THREAD_PRIORITY_LOWEST;
    else if (ANiceness >= 5)
        Priority = THREAD_PRIORITY_BELOW_NORMAL;
    else if (ANiceness > -5)
        Priority = THREAD_PRIORITY_NORMAL;
    else if (ANiceness > -10)
        Priority = THREAD_PRIORITY_ABOVE_NORMAL;
    else if (ANiceness > -20)
        Priority = THREAD_PRIORITY_HIGHEST;
    HANDLE Thread = OpenThread(THREAD_SET_INFORMATION, FALSE, static_cast<DWORD>(AThreadId));
    if (Thread == nullptr)
        return false;
    const bool Done = SetThreadPriority(Thread, Priority) != 0;
    CloseHandle(Thread);
    return Done;
}

// Windows names threads from version 10 on, and the call is looked up so that the program still
// starts where it is missing.
void SetCurrentThreadName(const std::string &AName)
{
    using TSetThreadDescription = HRESULT(WINAPI *)(HANDLE, PCWSTR);
    static const auto SetDescription = reinterpret_cast<TSetThreadDescription>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription")));
    // The name is cut to 15 bytes, as on POSIX, so a thread gets the same name on both systems.
    if (SetDescription)
        SetDescription(GetCurrentThread(), WideText(AName.substr(0, 15)).c_str());
}

bool EndProcess(std::int64_t AProcessId)
{
    if (AProcessId <= 0)
        return false;
    // SYNCHRONIZE is requested so that the wait below can tell whether the process has already
    // ended.
    HANDLE Process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, static_cast<DWORD>(AProcessId));
    if (Process == nullptr)
        return false;
    // A process that has ended stays while a handle holds it, and is no process to end.
    const bool Ended = WaitForSingleObject(Process, 0) == WAIT_TIMEOUT && TerminateProcess(Process, 1) != 0;
    CloseHandle(Process);
    return Ended;
}

#else

#include <ctime>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

unsigned CurrentUserId()
{
    return static_cast<unsigned>(::getuid());
}

bool RunsAsAdministrator()
{
    return ::geteuid() == 0;
}

int CurrentThreadId()
{
    return static_cast<int>(::gettid());
}

std::int64_t CurrentThreadCpuMicroseconds()
{
    timespec Used{};
    if (::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &Used) != 0)
        return 0;
    return static_cast<std::int64_t>(Used.tv_sec) * 1000000 + Used.tv_nsec / 1000;
}

bool SetProcessNiceness(int ANiceness)
{
    return ::setpriority(PRIO_PROCESS, 0, ANiceness) == 0;
}

bool SetThreadNiceness(int AThreadId, int ANiceness)
{
    // On Linux, setpriority with PRIO_PROCESS and a thread id changes the niceness of that one
    // thread.
    return ::setpriority(PRIO_PROCESS, static_cast<id_t>(AThreadId), ANiceness) == 0;
}

// On Linux, pthread_setname_np refuses names longer than 15 bytes plus the terminator, so the name
// is cut rather than left unset.
void SetCurrentThreadName(const std::string &AName)
{
    ::pthread_setname_np(::pthread_self(), AName.substr(0, 15).c_str());
}

bool EndProcess(std::int64_t AProcessId)
{
    // Only ids above 0 are accepted, because kill with 0 or a negative id would signal a whole
    // process group.
    return AProcessId > 0 && ::kill(static_cast<pid_t>(AProcessId), SIGKILL) == 0;
}

#endif
