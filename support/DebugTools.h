#pragma once

#include <functional>
#include <string>

// Pushes the line APrefix + AMsg onto the debug queue and returns at once; the "DebugTools"
// thread writes the lines to standard error in the order they were pushed, one per write.
void DebugOutput(const std::string &AMsg, const std::string &APrefix = "[Zuna] ");

// Adds a listener that sees every drained line (prefix included) on the "DebugTools" thread;
// answers its id for RemoveDebugListener.
int AddDebugListener(std::function<void(const std::string &)> AListener);

// After it returns the listener is never called again.
void RemoveDebugListener(int AId);

// Waits until every line pushed before the call has been written and handed to the listeners;
// called from a listener it returns at once, as the lines wait for that listener.
void FlushDebugOutput();
