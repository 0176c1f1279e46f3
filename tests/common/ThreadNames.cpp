/*
 * Lists the names of the current process's threads: on Windows from a Toolhelp thread snapshot and
 * each thread's description, elsewhere from /proc/self/task, one entry per thread directory.
 */
#include "common/ThreadNames.h"

#ifdef _WIN32

#include <windows.h>

#include <tlhelp32.h>

#include <filesystem>

std::vector<std::string> ThreadNames()
{
    using TGetThreadDescription = HRESULT(WINAPI *)(HANDLE, PWSTR *);
    // GetThreadDescription is looked up at run time, once; when kernel32 lacks it, no names are
    // collected.
    static const auto GetDescription = reinterpret_cast<TGetThreadDescription>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription")));
    std::vector<std::string> Names;
    // The snapshot covers the threads of every process, so those of others are skipped below.
    HANDLE Snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 Entry{};
    Entry.dwSize = sizeof(Entry);
    for (bool More = Thread32First(Snapshot, &Entry); More; More = Thread32Next(Snapshot, &Entry)) {
        if (Entry.th32OwnerProcessID != GetCurrentProcessId())
            continue;
        // A thread that cannot be opened or described is left out, so Names can be shorter than
        // the thread count.
        HANDLE Thread = OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, Entry.th32ThreadID);
        PWSTR Description = nullptr;
        if (Thread != nullptr && GetDescription != nullptr && SUCCEEDED(GetDescription(Thread, &Description))) {
            // path converts the wide description to a narrow string.
            Names.push_back(std::filesystem::path(Description).string());
            LocalFree(Description);
        }
        if (Thread != nullptr)
            CloseHandle(Thread);
    }
    CloseHandle(Snapshot);
    return Names;
}

#else

#include <filesystem>
#include <fstream>

std::vector<std::string> ThreadNames()
{
    std::vector<std::string> Names;
    for (const auto &Task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream Comm(Task.path() / "comm");
        std::string Name;
        // comm holds the name on one line; a thread that is gone before the read adds an empty
        // name.
        std::getline(Comm, Name);
        Names.push_back(Name);
    }
    return Names;
}

#endif
