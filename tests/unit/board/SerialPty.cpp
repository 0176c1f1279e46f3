#include "SerialPty.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

TSerialPty::TSerialPty()
{
    if (::openpty(&FMaster, &FSlave, nullptr, nullptr, nullptr) != 0 || ::pipe(FStopPipe) != 0)
        throw std::runtime_error("openpty failed");
    // Raw from the start, so nothing the test writes is echoed by the line discipline.
    termios Settings;
    ::tcgetattr(FSlave, &Settings);
    ::cfmakeraw(&Settings);
    ::tcsetattr(FSlave, TCSANOW, &Settings);
    FName = ::ttyname(FSlave);
    // Writes never block: Send waits for room together with the stop request.
    ::fcntl(FMaster, F_SETFL, ::fcntl(FMaster, F_GETFL) | O_NONBLOCK);
    FReader = std::thread([this] { do_Read(); });
}

TSerialPty::~TSerialPty()
{
    do_StopReader();
    if (FMaster >= 0)
        ::close(FMaster);
    ::close(FSlave);
    ::close(FStopPipe[0]);
    ::close(FStopPipe[1]);
}

void TSerialPty::SetResponder(TResponder AResponder)
{
    std::lock_guard Lock(FResponderMutex);
    FResponder = std::move(AResponder);
}

// Waits for room on the board side, so that a responder whose echo nobody reads any more (the
// device side closed at the end of a test) gives up once the reader is told to stop, instead of
// blocking the stop for ever.
void TSerialPty::Send(const std::string &ABytes)
{
    std::lock_guard Lock(FSendMutex);
    for (std::size_t Done = 0; Done < ABytes.size();) {
        pollfd Polls[2] = {{FMaster, POLLOUT, 0}, {FStopPipe[0], POLLIN, 0}};
        if (::poll(Polls, 2, -1) < 0 && errno != EINTR)
            throw std::runtime_error("waiting to write to the board side failed");
        if (Polls[1].revents)
            return;
        if (!Polls[0].revents)
            continue;
        const ssize_t Written = ::write(FMaster, ABytes.data() + Done, ABytes.size() - Done);
        if (Written < 0 && errno != EINTR && errno != EAGAIN)
            throw std::runtime_error("writing to the board side failed");
        Done += Written > 0 ? static_cast<std::size_t>(Written) : 0;
    }
}

std::string TSerialPty::Received()
{
    std::lock_guard Lock(FMutex);
    std::string Result;
    for (const TChunk &Chunk : FChunks)
        Result += Chunk.Bytes;
    return Result;
}

std::vector<TSerialPty::TChunk> TSerialPty::Chunks()
{
    std::lock_guard Lock(FMutex);
    return FChunks;
}

void TSerialPty::CloseBoardSide()
{
    do_StopReader();
    std::lock_guard Lock(FSendMutex);
    // Closing the board side hangs up every open descriptor of the device side.
    ::close(FMaster);
    FMaster = -1;
}

void TSerialPty::do_StopReader()
{
    if (!FReader.joinable())
        return;
    const char Stop = 0;
    [[maybe_unused]] auto Written = ::write(FStopPipe[1], &Stop, 1);
    FReader.join();
}

void TSerialPty::do_Read()
{
    char Buffer[4096];
    for (;;) {
        pollfd Polls[2] = {{FMaster, POLLIN, 0}, {FStopPipe[0], POLLIN, 0}};
        if (::poll(Polls, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (Polls[1].revents)
            return;
        const ssize_t Count = ::read(FMaster, Buffer, sizeof Buffer);
        if (Count <= 0) {
            if (Count < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            return;
        }
        std::string Chunk(Buffer, static_cast<std::size_t>(Count));
        {
            std::lock_guard Lock(FMutex);
            FChunks.push_back({TClock::now(), Chunk});
        }
        std::lock_guard Lock(FResponderMutex);
        if (FResponder) {
            const std::string Answer = FResponder(Chunk);
            if (!Answer.empty())
                Send(Answer);
        }
    }
}
