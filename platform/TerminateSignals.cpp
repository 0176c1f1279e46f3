#include "platform/TerminateSignals.h"

#include <condition_variable>
#include <mutex>

// What a request reaches: the callback while the object lives, and whether it has gone.
struct TTerminateSignals::TState {
    std::mutex Lock;
    std::condition_variable Ended;
    std::function<void()> OnRequest;
    bool Gone = false;
    // Whether this object routes the requests (only one does at a time).
    bool Routed = false;

    // The lock is held while the callback runs, so that it never runs after the object is gone.
    void Request()
    {
        std::lock_guard<std::mutex> Guard(Lock);
        if (OnRequest)
            OnRequest();
    }

    void End()
    {
        std::lock_guard<std::mutex> Guard(Lock);
        OnRequest = nullptr;
        Gone = true;
        Ended.notify_all();
    }
};

#ifdef _WIN32

#include <windows.h>

namespace {

// The object that routes the requests now; the system calls the handler on threads of its own.
std::mutex RouteLock;
std::shared_ptr<TTerminateSignals::TState> Route;

std::shared_ptr<TTerminateSignals::TState> CurrentRoute()
{
    std::lock_guard<std::mutex> Guard(RouteLock);
    return Route;
}

BOOL WINAPI ConsoleHandler(DWORD AEvent)
{
    return TTerminateSignals::OnConsoleControl(AEvent) ? TRUE : FALSE;
}

} // namespace

bool TTerminateSignals::OnConsoleControl(unsigned long AEvent)
{
    const bool Ending = AEvent == CTRL_CLOSE_EVENT || AEvent == CTRL_LOGOFF_EVENT || AEvent == CTRL_SHUTDOWN_EVENT;
    if (!Ending && AEvent != CTRL_C_EVENT && AEvent != CTRL_BREAK_EVENT)
        return false;
    const std::shared_ptr<TState> State = CurrentRoute();
    if (!State)
        return false;
    State->Request();
    if (Ending) {
        std::unique_lock<std::mutex> Guard(State->Lock);
        State->Ended.wait(Guard, [&] { return State->Gone; });
    }
    return true;
}

TTerminateSignals::TTerminateSignals(std::function<void()> AOnRequest) : FState(std::make_shared<TState>())
{
    FState->OnRequest = std::move(AOnRequest);
    {
        std::lock_guard<std::mutex> Guard(RouteLock);
        Route = FState;
    }
    SetConsoleCtrlHandler(&ConsoleHandler, TRUE);
}

TTerminateSignals::~TTerminateSignals()
{
    SetConsoleCtrlHandler(&ConsoleHandler, FALSE);
    {
        std::lock_guard<std::mutex> Guard(RouteLock);
        if (Route == FState)
            Route.reset();
    }
    FState->End();
}

#else

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// A signal handler may only do what is safe at any moment: one byte down the pipe wakes the
// thread that waits on its other end, which does the rest. The pipe lives as long as the
// process, as a signal may come at any time.
int RequestPipe[2] = {-1, -1};
constexpr char RequestByte = 1;
constexpr char StopByte = 0;

void OnTerminateSignal(int)
{
    const int Saved = errno;
    [[maybe_unused]] const ssize_t Written = ::write(RequestPipe[1], &RequestByte, 1);
    errno = Saved;
}

bool PipeReady()
{
    static const bool Ready = ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, RequestPipe) == 0;
    return Ready;
}

void HandleSignal(int ASignal, void (*AHandler)(int))
{
    struct sigaction Action {};
    Action.sa_handler = AHandler;
    sigemptyset(&Action.sa_mask);
    Action.sa_flags = SA_RESTART;
    sigaction(ASignal, &Action, nullptr);
}

std::thread Watcher;

} // namespace

TTerminateSignals::TTerminateSignals(std::function<void()> AOnRequest) : FState(std::make_shared<TState>())
{
    FState->OnRequest = std::move(AOnRequest);
    if (!PipeReady() || Watcher.joinable())
        return;
    Watcher = std::thread([State = FState] {
        for (char Byte = RequestByte; Byte == RequestByte;) {
            if (::read(RequestPipe[0], &Byte, 1) != 1)
                return;
            if (Byte == RequestByte)
                State->Request();
        }
    });
    FState->Routed = true;
    HandleSignal(SIGTERM, &OnTerminateSignal);
    HandleSignal(SIGINT, &OnTerminateSignal);
}

TTerminateSignals::~TTerminateSignals()
{
    if (FState->Routed) {
        HandleSignal(SIGTERM, SIG_DFL);
        HandleSignal(SIGINT, SIG_DFL);
        [[maybe_unused]] const ssize_t Written = ::write(RequestPipe[1], &StopByte, 1);
        Watcher.join();
    }
    FState->End();
}

#endif
