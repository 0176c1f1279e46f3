#pragma once

#include <functional>

class QObject;

// The system's requests to end the program (SIGTERM and SIGINT; on Windows the console's close
// and Ctrl-C events, a side still to write) call AOnRequest on the event loop of AContext's
// thread, so that a session's end or a kill still closes the program in order.
void RouteTerminateSignals(QObject &AContext, std::function<void()> AOnRequest);
