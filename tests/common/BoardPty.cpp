/*
 * Opens a pseudo-terminal pair whose slave side is the device the link opens. The master side is
 * read without blocking to collect what the link wrote, and the board's replies are written back
 * there. Received appends every chunk to one growing string and echoes each chunk when echo is on,
 * so callers poll it again and again and check the whole text.
 */
#include "BoardPty.h"

#include <cerrno>
#include <fcntl.h>
#include <pty.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

TBoardPty::TBoardPty()
{
    if (::openpty(&FMaster, &FSlave, nullptr, nullptr, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    // Raw, so the line discipline neither echoes nor translates what the link writes.
    termios Settings;
    ::tcgetattr(FSlave, &Settings);
    ::cfmakeraw(&Settings);
    ::tcsetattr(FSlave, TCSANOW, &Settings);
    ::fcntl(FMaster, F_SETFL, ::fcntl(FMaster, F_GETFL) | O_NONBLOCK);
    // ttyname gives the slave's device path, which Name hands out.
    FName = ::ttyname(FSlave);
}

TBoardPty::~TBoardPty()
{
    ::close(FMaster);
    ::close(FSlave);
}

const std::string &TBoardPty::Received()
{
    char Buffer[4096];
    for (;;) {
        const ssize_t Count = ::read(FMaster, Buffer, sizeof Buffer);
        // With the master non-blocking, a read with nothing waiting returns -1 with EAGAIN and
        // ends the loop; only an interrupted read is retried.
        if (Count <= 0) {
            if (Count < 0 && errno == EINTR)
                continue;
            break;
        }
        const std::string Chunk(Buffer, static_cast<std::size_t>(Count));
        FReceived += Chunk;
        if (FEcho)
            Send(Chunk);
    }
    return FReceived;
}

void TBoardPty::Send(const std::string &ABytes)
{
    for (std::size_t Done = 0; Done < ABytes.size();) {
        const ssize_t Written = ::write(FMaster, ABytes.data() + Done, ABytes.size() - Done);
        if (Written < 0 && errno != EINTR && errno != EAGAIN)
            throw std::runtime_error("writing to the board side failed");
        // A write that fails with EINTR or EAGAIN adds nothing, so the loop tries the same bytes
        // again.
        Done += Written > 0 ? static_cast<std::size_t>(Written) : 0;
    }
}
