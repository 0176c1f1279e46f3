#pragma once

#include <functional>

// Runs the Qt event loop until the condition holds or the time is up; answers the condition.
bool WaitUntil(const std::function<bool()> &ACondition, int ATimeOutMs = 5000);

// Runs the Qt event loop for the given time.
void ProcessEventsFor(int AMilliseconds);
