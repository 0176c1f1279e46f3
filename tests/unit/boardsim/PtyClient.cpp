/*
 * Drives a pseudo-terminal from the host side in tests. Open puts the device into raw,
 * non-blocking mode. Write loops until every byte is accepted, waiting with poll whenever the
 * device takes nothing. ReadUntil appends everything it reads to one buffer and hands out
 * consecutive slices, each ending at the awaited text. The read cursor only moves forward, so each
 * search starts after the previous match.
 */
#include "PtyClient.h"

#include <algorithm>
#include <chrono>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

TPtyClient::~TPtyClient()
{
    Close();
}

bool TPtyClient::Open(const std::string &APortName)
{
    // Closing first keeps a repeated Open from leaking the earlier descriptor.
    Close();
    // O_NOCTTY keeps the pty from becoming this process's controlling terminal. O_NONBLOCK makes
    // reads and writes return at once, which is why both loops rely on poll.
    FFd = ::open(APortName.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (FFd < 0)
        return false;
    termios Settings{};
    if (tcgetattr(FFd, &Settings) == 0) {
        // Raw mode turns off echo, line editing and newline translation, so bytes pass through as
        // written. If tcgetattr fails, the device is used unchanged and Open still succeeds.
        cfmakeraw(&Settings);
        tcsetattr(FFd, TCSANOW, &Settings);
    }
    return true;
}

void TPtyClient::Close()
{
    if (FFd >= 0)
        ::close(FFd);
    FFd = -1;
}

bool TPtyClient::Write(const std::string &AText)
{
    size_t Done = 0;
    while (Done < AText.size()) {
        const auto Count = ::write(FFd, AText.data() + Done, AText.size() - Done);
        if (Count > 0) {
            Done += static_cast<size_t>(Count);
        } else {
            // A zero or failed write waits up to 5 s for room; a time-out or poll error fails the
            // call, and part of the text may already be sent.
            pollfd Poll{FFd, POLLOUT, 0};
            if (::poll(&Poll, 1, 5000) <= 0)
                return false;
        }
    }
    return true;
}

bool TPtyClient::WriteLine(const std::string &AText)
{
    return Write(AText + "\n\r");
}

bool TPtyClient::ReadUntil(const std::string &AText, int ATimeOutMs)
{
    using namespace std::chrono;
    const auto Deadline = steady_clock::now() + milliseconds(ATimeOutMs);
    for (;;) {
        // Example: received "ab>cd>" and cursor 0. Searching ">" finds 2, takes "ab>" and moves
        // the cursor to 3. The next call finds 5 and takes "cd>".
        const auto Found = FReceived.find(AText, FTakenUpTo);
        if (Found != std::string::npos) {
            FTaken = FReceived.substr(FTakenUpTo, Found + AText.size() - FTakenUpTo);
            FTakenUpTo = Found + AText.size();
            return true;
        }
        const auto Left = duration_cast<milliseconds>(Deadline - steady_clock::now()).count();
        if (Left <= 0 || FFd < 0)
            return false;
        pollfd Poll{FFd, POLLIN, 0};
        // Each wait is capped at 100 ms so the deadline is checked again between reads.
        if (::poll(&Poll, 1, static_cast<int>(std::min<long long>(Left, 100))) > 0) {
            char Buffer[4096];
            const auto Count = ::read(FFd, Buffer, sizeof(Buffer));
            if (Count > 0)
                FReceived.append(Buffer, static_cast<size_t>(Count));
        }
    }
}
