/*
 * Measures asynchronous broadcasting through TObserverList. Twenty counting observers share one
 * call counter. Each iteration posts a batch of 100 messages, then spins the Qt event loop until
 * the counter shows that every observer handled every message. Reports messages and handler calls
 * per second of real time.
 */
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <memory>
#include <vector>

#include "core/ObserverList.h"

// Counts the handler calls it receives.
class TCountingObserver : public QObject
{
    Q_OBJECT

public:
    explicit TCountingObserver(long &ACalls) : FCalls(ACalls) {}
    Q_INVOKABLE void rp_Refresh(TJsonData &) { ++FCalls; }

private:
    // Every observer refers to the same counter, so it totals calls across all of them.
    long &FCalls;
};

namespace {

constexpr int ObserverCount = 20;
constexpr int MessagesPerBatch = 100;

// Posts a batch of messages and runs the event loop until every observer has handled each one.
void BM_AsyncDeliveryTo20Observers(benchmark::State &AState)
{
    long Calls = 0;
    TObserverList List;
    std::vector<std::unique_ptr<TCountingObserver>> Observers;
    for (int I = 0; I < ObserverCount; ++I) {
        Observers.push_back(std::make_unique<TCountingObserver>(Calls));
        List.Add(Observers.back().get());
    }
    const TJsonData Packet(R"({"Code":"Refresh","Port":"/dev/ttyUSB0"})");
    long Messages = 0;
    for (auto _ : AState) {
        // The target is taken from the running total: 100 messages to 20 observers add 2000 calls
        // per batch.
        const long Expected = Calls + long(MessagesPerBatch) * ObserverCount;
        for (int I = 0; I < MessagesPerBatch; ++I)
            List.AsyncBroadcast(Packet);
        while (Calls < Expected)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        Messages += MessagesPerBatch;
    }
    AState.counters["msgs_per_s"] = benchmark::Counter(double(Messages), benchmark::Counter::kIsRate);
    AState.counters["handler_calls_per_s"] = benchmark::Counter(double(Calls), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AsyncDeliveryTo20Observers)->UseRealTime();

} // namespace

#include "bench_hub.moc"
