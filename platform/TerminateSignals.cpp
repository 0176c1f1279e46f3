#include "platform/TerminateSignals.h"

#include <QObject>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int CloseRequestPipe[2] = {-1, -1};

// A signal handler may only do what is safe at any moment: one byte down the pipe wakes the
// event loop, which does the rest.
void OnTerminateSignal(int)
{
    const char Byte = 1;
    [[maybe_unused]] const ssize_t Written = ::write(CloseRequestPipe[1], &Byte, 1);
}

} // namespace

void RouteTerminateSignals(QObject &AContext, std::function<void()> AOnRequest)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, CloseRequestPipe) != 0)
        return;
    auto *Notifier = new QSocketNotifier(CloseRequestPipe[0], QSocketNotifier::Read, &AContext);
    QObject::connect(Notifier, &QSocketNotifier::activated, &AContext, [OnRequest = std::move(AOnRequest)] {
        char Byte;
        [[maybe_unused]] const ssize_t Count = ::read(CloseRequestPipe[0], &Byte, 1);
        OnRequest();
    });
    struct sigaction Action {};
    Action.sa_handler = &OnTerminateSignal;
    sigemptyset(&Action.sa_mask);
    Action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &Action, nullptr);
    sigaction(SIGINT, &Action, nullptr);
}
