#pragma once

#include <string>

// The host's end of a serial line in tests: plain POSIX reads and writes on a pty device.
class TPtyClient
{
public:
    TPtyClient() = default;
    ~TPtyClient();
    TPtyClient(const TPtyClient &) = delete;
    TPtyClient &operator=(const TPtyClient &) = delete;

    bool Open(const std::string &APortName);
    void Close();
    bool Write(const std::string &AText);
    // Sends one line the way the host frames it: the text, then LF, then CR.
    bool WriteLine(const std::string &AText);
    // Reads until the text has arrived after everything already taken; answers whether it did.
    bool ReadUntil(const std::string &AText, int ATimeOutMs = 10000);
    // What the last successful ReadUntil took: from the end of the match before it up to and
    // including its own match.
    std::string Taken() const { return FTaken; }
    // Everything received, taken or not.
    std::string Received() const { return FReceived; }

private:
    int FFd = -1;
    std::string FReceived;
    std::string FTaken;
    size_t FTakenUpTo = 0;
};
