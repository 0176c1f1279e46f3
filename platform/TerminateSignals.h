#pragma once

#include <functional>
#include <memory>

// While it lives, the system's requests to end the program (SIGTERM and SIGINT; on Windows the
// console's Ctrl-C, Ctrl-Break, close, log-off and shut-down events) call AOnRequest, so that a
// session's end or a kill still closes the program in order. AOnRequest runs on a thread of the
// system's or of its own, never inside a signal handler: it hands the request to the program's
// event loop and returns. After the object is gone AOnRequest is never called again, and the
// requests take their usual course. One object at a time routes the requests.
class TTerminateSignals
{
public:
    explicit TTerminateSignals(std::function<void()> AOnRequest);
    ~TTerminateSignals();
    TTerminateSignals(const TTerminateSignals &) = delete;
    TTerminateSignals &operator=(const TTerminateSignals &) = delete;

#ifdef _WIN32
    // The console's control handler, as the system calls it on a thread of its own with a
    // CTRL_*_EVENT. For a close, log-off or shut-down, after which the system ends the process
    // once the handler returns, it returns only when the object is gone, that is once the
    // program has closed in order.
    static bool OnConsoleControl(unsigned long AEvent);
#endif

    // What a request reaches while the object lives.
    struct TState;

private:
    std::shared_ptr<TState> FState;
};
