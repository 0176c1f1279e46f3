#pragma once

#include <QWebEngineScript>

// WebRTC takes pages straight to the network, past the request guard: the browser's switches
// leave it no datagrams, and this script, injected into every frame at document creation,
// removes it from every window a page can reach. A window the browser makes without a document
// load (a new empty frame, one a script writes into) gets no script of its own, so each window
// the script has cleaned cleans the frames that appear in it, before its page's next statement.
QWebEngineScript RealTimeGuardScript();
