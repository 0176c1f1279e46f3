#include <benchmark/benchmark.h>

#include "board/Deflate.h"
#include "common/FirmwareFile.h"
#include "common/SimulatedFlashPort.h"
#include "common/TestRomLoader.h"
#include "flasher/FlashJob.h"

#include <string>

namespace {

constexpr std::size_t ImageSize = 1536 * 1024;

// A 1.5 MB image installed through the tests' ROM loader, whose port keeps the time each byte
// takes on the line at its rate, and the flash's erase and program times. The figures are that
// clock's: the whole install, and the blocks alone against the time the compressed bytes
// alone need on a 460800 baud line. The benchmark's own time is what the simulation costs.
void BM_InstallThroughRomLoader(benchmark::State &AState)
{
    const std::string Image = FirmwareFile(0, ImageSize);
    const double Wire = double(TDeflate::Compress(Image).size()) * 10 / TFlashJob::FastBaud;
    double Blocks = 0;
    double Total = 0;
    for (auto _ : AState) {
        TTestRomLoader Loader(TLoaderPersona::Esp32());
        TSimulatedFlashPort Port(Loader);
        TFlashJob Job(Port, Image);
        std::int64_t FirstBlockMs = 0;
        std::int64_t LastBlockMs = 0;
        Job.OnProgress = [&](std::size_t ADone, std::size_t ATotal) {
            if (ADone == 0)
                FirstBlockMs = Port.NowMs();
            if (ADone == ATotal)
                LastBlockMs = Port.NowMs();
        };
        if (Job.Run().Outcome != TFlashOutcome::Installed) {
            AState.SkipWithError("the install failed");
            return;
        }
        Blocks = double(LastBlockMs - FirstBlockMs) / 1000;
        Total = double(Port.NowMs()) / 1000;
    }
    AState.counters["image_bytes"] = double(ImageSize);
    AState.counters["wire_s"] = Wire;
    AState.counters["blocks_s"] = Blocks;
    AState.counters["blocks_per_wire"] = Blocks / Wire;
    AState.counters["install_s"] = Total;
}
BENCHMARK(BM_InstallThroughRomLoader)->Unit(benchmark::kMillisecond);

} // namespace
