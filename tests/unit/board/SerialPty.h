#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A pseudo-terminal standing in for the board: the link opens its device side, the test reads
// and writes the other side, optionally answering every chunk it reads.
class TSerialPty
{
public:
    using TClock = std::chrono::steady_clock;

    // One read from the board side and when it was taken.
    struct TChunk {
        TClock::time_point Time;
        std::string Bytes;
    };

    // Answers what the board sends back for a chunk it has read; empty means no answer.
    using TResponder = std::function<std::string(const std::string &AChunk)>;

    TSerialPty();
    ~TSerialPty();
    TSerialPty(const TSerialPty &) = delete;
    TSerialPty &operator=(const TSerialPty &) = delete;

    // The device path the link opens, such as /dev/pts/3.
    const std::string &Name() const { return FName; }

    void SetResponder(TResponder AResponder);
    // Writes bytes as the board would print them.
    void Send(const std::string &ABytes);
    // Everything read so far, joined.
    std::string Received();
    std::vector<TChunk> Chunks();
    // Closes the board side under the link, as when the cable is pulled.
    void CloseBoardSide();

private:
    void do_Read();
    void do_StopReader();

    int FMaster = -1;
    int FSlave = -1;
    int FStopPipe[2] = {-1, -1};
    std::string FName;
    std::mutex FMutex;
    std::mutex FSendMutex;
    // Held while the responder runs, so replacing it waits for an answer in progress.
    std::mutex FResponderMutex;
    TResponder FResponder;
    std::vector<TChunk> FChunks;
    std::thread FReader;
};
