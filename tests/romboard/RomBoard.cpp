// A board for trying an install by hand and for the tool's tests: the ROM loader of the tests
// (TTestRomLoader) on this process's standard input and output, which socat puts behind a
// pseudo-terminal. A pseudo-terminal has no modem lines, so the student's hands are played by
// the clock: BOOT held and EN tapped a while after the board starts from flash without a
// firmware, EN pressed a while after an install ends. A board whose flash holds a verified image
// starts MicroPython: its prompt answers Ctrl-C, or, with --then, the command given takes the
// line over (the simulated MicroPython board, for instance). With --pace-baud the loader takes
// what it is sent no faster than a line at that rate carries it, so that an install by hand
// lasts as long as on a board.
//   vemto_romboard [--chip esp32|esp32s2|esp32s3|esp32c3] [--download] [--boot-after-ms N]
//                  [--en-after-ms N] [--cut-at-data N] [--pace-baud N] [--then COMMAND ARGUMENT...]

#include "common/TestRomLoader.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// A chip without a firmware is restarted by its watchdog and tells the same again.
constexpr int LoopEveryMs = 1000;
constexpr int TickMs = 10;

struct TOptions {
    TLoaderPersona Persona = TLoaderPersona::Esp32();
    bool Download = false;
    int BootAfterMs = -1;
    int EnAfterMs = -1;
    int CutAtData = 0;
    int PaceBaud = 0;
    std::vector<std::string> Then;
};

std::optional<TOptions> Parse(int argc, char *argv[])
{
    const std::map<std::string, TLoaderPersona> Chips = {{"esp32", TLoaderPersona::Esp32()},
                                                         {"esp32s2", TLoaderPersona::Esp32S2()},
                                                         {"esp32s3", TLoaderPersona::Esp32S3()},
                                                         {"esp32c3", TLoaderPersona::Esp32C3()}};
    TOptions Options;
    for (int Index = 1; Index < argc; ++Index) {
        const std::string Argument = argv[Index];
        const bool HasValue = Index + 1 < argc;
        if (Argument == "--download") {
            Options.Download = true;
        } else if (Argument == "--chip" && HasValue && Chips.contains(argv[Index + 1])) {
            Options.Persona = Chips.at(argv[++Index]);
        } else if (Argument == "--boot-after-ms" && HasValue) {
            Options.BootAfterMs = std::atoi(argv[++Index]);
        } else if (Argument == "--en-after-ms" && HasValue) {
            Options.EnAfterMs = std::atoi(argv[++Index]);
        } else if (Argument == "--cut-at-data" && HasValue) {
            Options.CutAtData = std::atoi(argv[++Index]);
        } else if (Argument == "--pace-baud" && HasValue) {
            Options.PaceBaud = std::atoi(argv[++Index]);
        } else if (Argument == "--then" && HasValue) {
            Options.Then.assign(argv + Index + 1, argv + argc);
            break;
        } else {
            return std::nullopt;
        }
    }
    return Options;
}

void Send(const std::string &ABytes)
{
    std::size_t Sent = 0;
    while (Sent < ABytes.size()) {
        const ssize_t Count = ::write(STDOUT_FILENO, ABytes.data() + Sent, ABytes.size() - Sent);
        if (Count <= 0)
            return;
        Sent += static_cast<std::size_t>(Count);
    }
}

class TRomBoard
{
public:
    explicit TRomBoard(const TOptions &AOptions)
        : FOptions(AOptions), FLoader(AOptions.Persona, Faults(AOptions)), FStartedAt(Now())
    {}

    int Run()
    {
        Start(FOptions.Download);
        for (;;) {
            pollfd Input{STDIN_FILENO, POLLIN, 0};
            if (::poll(&Input, 1, TickMs) > 0) {
                char Buffer[4096];
                const ssize_t Count = ::read(STDIN_FILENO, Buffer, sizeof Buffer);
                if (Count <= 0)
                    return 0;
                Received(std::string(Buffer, static_cast<std::size_t>(Count)));
            }
            Tick();
        }
    }

private:
    static TLoaderFaults Faults(const TOptions &AOptions)
    {
        TLoaderFaults Faults;
        Faults.ResetAtData = AOptions.CutAtData;
        return Faults;
    }

    static std::int64_t Now()
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    // The ROM checks the image it starts; here an image counts as whole once an install of it
    // was verified, so that a write cut part way leaves a board that does not start.
    bool FirmwareIsWhole() const
    {
        return FLoader.HoldsFirmware() && (FLoader.Begins == 0 || FLoader.Md5Requests > FMd5sAtBegin);
    }

    void Start(bool ADownload)
    {
        FStartedAt = Now();
        FLoopedAt = FStartedAt;
        FMd5sAtStart = FLoader.Md5Requests;
        const TTestRomLoader::TOutput Output = FLoader.Start(ADownload);
        Started(Output.Bytes);
    }

    // What the chip printed as it started: from flash, a firmware that is not whole prints its
    // invalid header however the loader saw it.
    void Started(const std::string &ABytes)
    {
        if (FLoader.Mode() != TTestRomLoader::TMode::Firmware) {
            Send(ABytes);
            return;
        }
        FRunning = FirmwareIsWhole();
        if (!FRunning) {
            Send(NoFirmwareText());
            return;
        }
        if (!FOptions.Then.empty()) {
            std::vector<char *> Arguments;
            for (const std::string &Word : FOptions.Then)
                Arguments.push_back(const_cast<char *>(Word.c_str()));
            Arguments.push_back(nullptr);
            ::execvp(Arguments[0], Arguments.data());
            std::fprintf(stderr, "vemto_romboard: cannot start %s\n", Arguments[0]);
            std::_Exit(1);
        }
        Send(ABytes);
    }

    std::string NoFirmwareText() const
    {
        return "\r\nrst:0x10 (RTCWDT_RTC_RESET),"
               + FOptions.Persona.FlashBootLine.substr(FOptions.Persona.FlashBootLine.find("boot:"))
               + "\r\ninvalid header: 0xffffffff\r\n";
    }

    void Received(const std::string &ABytes)
    {
        if (FLoader.Mode() == TTestRomLoader::TMode::Download) {
            // Ten bits a byte: start, eight data bits, stop.
            if (FOptions.PaceBaud > 0)
                std::this_thread::sleep_for(std::chrono::microseconds(static_cast<std::int64_t>(ABytes.size()) * 10
                                                                      * 1000000 / FOptions.PaceBaud));
            const int Md5s = FLoader.Md5Requests;
            const int Begins = FLoader.Begins;
            for (const TTestRomLoader::TOutput &Output : FLoader.Receive(ABytes)) {
                if (FLoader.Mode() == TTestRomLoader::TMode::Firmware)
                    Started(Output.Bytes);
                else
                    Send(Output.Bytes);
            }
            if (FLoader.Begins != Begins)
                FMd5sAtBegin = Md5s;
            if (FLoader.Md5Requests != Md5s)
                FVerifiedAt = Now();
            return;
        }
        if (FRunning && ABytes.find('\x03') != std::string::npos)
            Send("\r\n>>> ");
    }

    void Tick()
    {
        const std::int64_t At = Now();
        if (FLoader.Mode() == TTestRomLoader::TMode::Download) {
            // A while after the install verified its write, the student presses EN.
            if (FOptions.EnAfterMs >= 0 && FLoader.Md5Requests > FMd5sAtStart && At - FVerifiedAt >= FOptions.EnAfterMs)
                Start(false);
            return;
        }
        if (FRunning)
            return;
        if (FOptions.BootAfterMs >= 0 && At - FStartedAt >= FOptions.BootAfterMs) {
            Start(true);
            return;
        }
        if (At - FLoopedAt >= LoopEveryMs) {
            FLoopedAt = At;
            Send(NoFirmwareText());
        }
    }

    TOptions FOptions;
    TTestRomLoader FLoader;
    std::int64_t FStartedAt = 0;
    std::int64_t FLoopedAt = 0;
    std::int64_t FVerifiedAt = 0;
    int FMd5sAtStart = 0;
    int FMd5sAtBegin = 0;
    bool FRunning = false;
};

} // namespace

int main(int argc, char *argv[])
{
    const std::optional<TOptions> Options = Parse(argc, argv);
    if (!Options) {
        std::fprintf(stderr, "usage: vemto_romboard [--chip esp32|esp32s2|esp32s3|esp32c3] [--download] "
                             "[--boot-after-ms N] [--en-after-ms N] [--cut-at-data N] [--pace-baud N] "
                             "[--then COMMAND ...]\n");
        return 2;
    }
    return TRomBoard(*Options).Run();
}
