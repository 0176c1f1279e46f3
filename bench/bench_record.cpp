/*
 * Benchmarks the TJsonData record: building it from a sample message text, writing it back to
 * text, and filling one from a long slash-separated command through CommandToJsonData.
 * SampleRecordText builds the single sample used by the first two, so their byte counters describe
 * the same record.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "core/JsonData.h"

namespace {

// A message record of about 1 KB: strings, numbers, Korean text and a nested object.
std::string SampleRecordText()
{
    TJsonData Data;
    Data.SetValues("Code", "RunCode");
    Data.SetIntegers("Color", 255);
    Data.SetDoubles("Ratio", 0.125);
    Data.SetValues("Title", "\xEC\x95\x88\xEB\x85\x95\xED\x95\x98\xEC\x84\xB8\xEC\x9A\x94 \"board\"");
    Data.SetJsonData("Options", R"({"port":"/dev/ttyUSB0","baud":115200,"flags":[true,false,null]})");
    std::string Source;
    // Lines are appended until the source reaches at least 800 bytes, so it ends a little past
    // that.
    for (int I = 0; Source.size() < 800; ++I)
        Source += "print('line " + std::to_string(I) + "')\n";
    Data.SetValues("Source", Source);
    return Data.Text();
}

void BM_ParseRecord(benchmark::State &AState)
{
    const std::string Text = SampleRecordText();
    for (auto _ : AState) {
        // The timed work is constructing a fresh record from the text in each iteration.
        TJsonData Data(Text);
        benchmark::DoNotOptimize(Data);
    }
    // Throughput is iterations times the text length; record_bytes reports that length once.
    AState.SetBytesProcessed(int64_t(AState.iterations()) * int64_t(Text.size()));
    AState.counters["record_bytes"] = double(Text.size());
}
BENCHMARK(BM_ParseRecord);

void BM_WriteRecord(benchmark::State &AState)
{
    const TJsonData Data(SampleRecordText());
    // Every iteration writes the same record, so the length of the last text serves for the
    // throughput.
    size_t Size = 0;
    for (auto _ : AState) {
        std::string Text = Data.Text();
        Size = Text.size();
        benchmark::DoNotOptimize(Text);
    }
    AState.SetBytesProcessed(int64_t(AState.iterations()) * int64_t(Size));
    AState.counters["record_bytes"] = double(Size);
}
BENCHMARK(BM_WriteRecord);

// A page command of many "Name=Value" pieces split into a record, as App.run_cmd does.
void BM_CommandToJsonData(benchmark::State &AState)
{
    // With argument 160000 the command is Code=RunCode followed by /N0=v through /N159999=v.
    std::string Command = "Code=RunCode";
    for (int64_t I = 0; I < AState.range(0); ++I)
        Command += "/N" + std::to_string(I) + "=v";
    for (auto _ : AState) {
        TJsonData Data;
        CommandToJsonData(Command, Data);
        benchmark::DoNotOptimize(Data);
    }
    AState.counters["pieces"] = double(AState.range(0));
    // Each Name=Value piece counts as one item.
    AState.SetItemsProcessed(int64_t(AState.iterations()) * AState.range(0));
}
BENCHMARK(BM_CommandToJsonData)->Arg(160000)->Unit(benchmark::kMillisecond);

} // namespace
