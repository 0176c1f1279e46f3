#include "platform/SystemProcess.h"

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

bool SetProcessNiceness(int ANiceness)
{
    return ::setpriority(PRIO_PROCESS, 0, ANiceness) == 0;
}

bool SetThreadNiceness(int AThreadId, int ANiceness)
{
    return ::setpriority(PRIO_PROCESS, static_cast<id_t>(AThreadId), ANiceness) == 0;
}

void SetCurrentThreadName(const std::string &AName)
{
    ::pthread_setname_np(::pthread_self(), AName.substr(0, 15).c_str());
}

bool EndProcess(std::int64_t AProcessId)
{
    return AProcessId > 0 && ::kill(static_cast<pid_t>(AProcessId), SIGKILL) == 0;
}
