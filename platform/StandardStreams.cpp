#include "platform/StandardStreams.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

int StandardInputHandle()
{
    return STDIN_FILENO;
}

int StandardErrorHandle()
{
    return STDERR_FILENO;
}

void WriteAll(int AHandle, std::string_view AText)
{
    std::size_t Written = 0;
    while (Written < AText.size()) {
        const ssize_t Result = ::write(AHandle, AText.data() + Written, AText.size() - Written);
        if (Result < 0 && errno == EINTR)
            continue;
        if (Result <= 0)
            return;
        Written += static_cast<std::size_t>(Result);
    }
}

long ReadSome(int AHandle, char *ABuffer, std::size_t ASize)
{
    return static_cast<long>(::read(AHandle, ABuffer, ASize));
}

int SilenceStandardError()
{
    const int Copy = ::dup(STDERR_FILENO);
    const int Null = ::open("/dev/null", O_WRONLY);
    if (Copy < 0 || Null < 0)
        return STDERR_FILENO;
    ::dup2(Null, STDERR_FILENO);
    ::close(Null);
    return Copy;
}
