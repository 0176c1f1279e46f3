/*
 * Subscribes a listener that appends each debug line under a mutex. Every query flushes the debug
 * output first, so pending lines reach the listener before the lines are copied.
 */
#include "common/DebugCapture.h"

#include "support/DebugTools.h"

#include <algorithm>

TDebugCapture::TDebugCapture()
{
    FlushDebugOutput();
    FListenerId = AddDebugListener([this](const std::string &ALine) {
        std::lock_guard<std::mutex> Lock(FMutex);
        FLines.push_back(ALine);
    });
}

TDebugCapture::~TDebugCapture()
{
    RemoveDebugListener(FListenerId);
}

std::vector<std::string> TDebugCapture::Lines()
{
    FlushDebugOutput();
    std::lock_guard<std::mutex> Lock(FMutex);
    return FLines;
}

bool TDebugCapture::Contains(const std::string &AText)
{
    return Count(AText) > 0;
}

int TDebugCapture::Count(const std::string &AText)
{
    // Count matches on a copy taken from Lines, so the lock is not held while matching.
    const std::vector<std::string> Seen = Lines();
    return int(std::count_if(Seen.begin(), Seen.end(),
                             [&](const std::string &ALine) { return ALine.find(AText) != std::string::npos; }));
}
