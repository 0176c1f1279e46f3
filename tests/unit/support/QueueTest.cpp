/*
 * Tests two queues: TSuspensionQueue, typed, with a blocking Pop and a non-blocking Get, and
 * TDynamicQueue, which holds void pointers. One script runner drives both queues with the same
 * push and pop scripts to check first-in, first-out order. Further tests cover a Pop waiting for a
 * Push, several waiting consumers, answers on an empty queue, iteration and Clear with a
 * procedure, and a producer thread racing a consumer thread on a TDynamicQueue.
 */
#include "support/DynamicQueue.h"
#include "support/SimpleThread.h"
#include "support/SuspensionQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <future>
#include <numeric>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A script of pushes ("+N") and pops ("-") with the values the pops must give, in order.
struct TOrderCase {
    const char *Name;
    const char *Script;
    std::vector<int> Popped;
};

void PrintTo(const TOrderCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

const TOrderCase OrderCases[] = {
    {"PushesThenPops", "+1 +2 +3 - - -", {1, 2, 3}},
    {"Interleaved", "+1 +2 - +3 - +4 - -", {1, 2, 3, 4}},
    {"AfterEmptiedOnce", "+1 - +2 +3 - +4 - -", {1, 2, 3, 4}},
    {"PopOnEmptyBetween", "+1 - - +2 -", {1, 2}},
};

// Steps are split on whitespace. "+N" pushes N through APush, and any other token calls APop,
// whose value is recorded only when it returns true. So "+1 - - +2 -" yields {1, 2}, because the
// pop on the empty queue adds nothing.
template <typename TPop>
std::vector<int> RunScript(const char *AScript, const std::function<void(int)> &APush, TPop APop)
{
    std::vector<int> Popped;
    std::istringstream Steps(AScript);
    std::string Step;
    while (Steps >> Step) {
        // Step is never empty here, because >> only yields tokens of at least one character.
        if (Step[0] == '+') {
            APush(std::stoi(Step.substr(1)));
        } else {
            int Value = 0;
            if (APop(Value))
                Popped.push_back(Value);
        }
    }
    return Popped;
}

class QueueOrder : public ::testing::TestWithParam<TOrderCase>
{};

TEST_P(QueueOrder, SuspensionQueueKeepsPushOrder)
{
    TSuspensionQueue<int> Queue;
    const auto Popped = RunScript(
        GetParam().Script, [&](int AValue) { Queue.Push(AValue); }, [&](int &AValue) { return Queue.Get(AValue); });
    EXPECT_EQ(Popped, GetParam().Popped);
    EXPECT_TRUE(Queue.IsEmpty());
}

TEST_P(QueueOrder, DynamicQueueKeepsPushOrder)
{
    TDynamicQueue Queue(true);
    std::vector<int> Values(32);
    const auto Popped = RunScript(
        GetParam().Script,
        [&](int AValue) {
            // Each pushed value indexes Values, so scripts must push values below 32. The pointers
            // stay valid because Values is never resized.
            Values[AValue] = AValue;
            Queue.Push(&Values[AValue]);
        },
        [&](int &AValue) {
            void *Item = nullptr;
            if (!Queue.Pop(Item))
                return false;
            AValue = *static_cast<int *>(Item);
            return true;
        });
    EXPECT_EQ(Popped, GetParam().Popped);
    EXPECT_EQ(Queue.Count(), 0);
    EXPECT_TRUE(Queue.IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Scripts, QueueOrder, ::testing::ValuesIn(OrderCases),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

TEST(SuspensionQueue, PopOnAnEmptyQueueWaitsForThePush)
{
    TSuspensionQueue<std::string> Queue;
    // The promise only shows that the task has started, so Push may land before or after Pop
    // begins waiting. Either way the popped item must be "first".
    std::promise<void> Waiting;
    auto Popped = std::async(std::launch::async, [&] {
        Waiting.set_value();
        return Queue.Pop();
    });
    Waiting.get_future().wait();
    Queue.Push("first");
    EXPECT_EQ(Popped.get(), "first");
    EXPECT_TRUE(Queue.IsEmpty());
}

TEST(SuspensionQueue, EachOfSeveralWaitingConsumersGetsOneItem)
{
    TSuspensionQueue<int> Queue;
    std::vector<std::future<int>> Consumers;
    for (int Index = 0; Index < 4; ++Index)
        Consumers.push_back(std::async(std::launch::async, [&] { return Queue.Pop(); }));
    for (int Value = 1; Value <= 4; ++Value)
        Queue.Push(Value);
    std::vector<int> Got;
    for (auto &Consumer : Consumers)
        Got.push_back(Consumer.get());
    std::sort(Got.begin(), Got.end());
    EXPECT_EQ(Got, (std::vector<int>{1, 2, 3, 4}));
}

TEST(SuspensionQueue, EmptyQueueAnswersAtOnce)
{
    TSuspensionQueue<std::string> Queue;
    std::string Item = "untouched";
    EXPECT_FALSE(Queue.Get(Item));
    EXPECT_EQ(Item, "untouched");
    // The two empty-queue answers differ: Get returns false and leaves the item untouched, while
    // Peek throws std::out_of_range.
    EXPECT_THROW(Queue.Peek(), std::out_of_range);
    Queue.Push("a");
    Queue.Push("b");
    EXPECT_EQ(Queue.Peek(), "a");
    EXPECT_EQ(Queue.Count(), 2);
    Queue.Clear();
    EXPECT_TRUE(Queue.IsEmpty());
}

// Holds a queue of pointers into a fixed array of values 0..4, tail last.
class DynamicQueueFilled : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (int &Value : FValues)
            FQueue.Push(&Value);
    }

    // Turns pointers back into indices by subtracting the array base, for example &FValues[3]
    // gives 3.
    std::vector<int> Seen(const std::vector<void *> &AItems) const
    {
        std::vector<int> Result;
        for (void *Item : AItems)
            Result.push_back(static_cast<int>(static_cast<int *>(Item) - FValues));
        return Result;
    }

    // FValues is declared before FQueue, so it is built first and destroyed last, and it outlives
    // the queue that holds pointers into it.
    int FValues[5] = {};
    TDynamicQueue FQueue{true};
};

TEST_F(DynamicQueueFilled, IterateStopsAfterTheCallThatSetsTheFlag)
{
    std::vector<void *> Visited;
    FQueue.Iterate([&](void *AItem, bool &AStop) {
        Visited.push_back(AItem);
        // The flag is set during the second call, so exactly items 0 and 1 are visited. The
        // unchanged Count shows that Iterate removes nothing.
        AStop = Visited.size() == 2;
    });
    EXPECT_EQ(Seen(Visited), (std::vector<int>{0, 1}));
    EXPECT_EQ(FQueue.Count(), 5);
}

TEST_F(DynamicQueueFilled, SimpleIterateVisitsEveryItemHeadToTail)
{
    std::vector<void *> Visited;
    FQueue.SimpleIterate([&](void *AItem) { Visited.push_back(AItem); });
    EXPECT_EQ(Seen(Visited), (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(DynamicQueueFilled, ClearWithProcedureHandsOutEveryItemThenEmpties)
{
    std::vector<void *> Visited;
    FQueue.Clear([&](void *AItem) { Visited.push_back(AItem); });
    EXPECT_EQ(Seen(Visited), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(FQueue.Count(), 0);
    // After Clear, Peek gives nullptr and the queue still accepts and returns new pushes.
    EXPECT_EQ(FQueue.Peek(), nullptr);
    FQueue.Push(&FValues[3]);
    EXPECT_EQ(FQueue.Peek(), &FValues[3]);
}

TEST(DynamicQueue, PopOnEmptyAnswersFalseAndNone)
{
    TDynamicQueue Queue(true);
    int Value = 7;
    void *Item = &Value;
    // Pop on an empty queue overwrites the caller's pointer with nullptr instead of leaving it as
    // it was.
    EXPECT_FALSE(Queue.Pop(Item));
    EXPECT_EQ(Item, nullptr);
    EXPECT_EQ(Queue.Peek(), nullptr);
    EXPECT_TRUE(Queue.IsEmpty());
}

TEST(DynamicQueue, ProducerAndConsumerThreadsLoseNothing)
{
    constexpr int Items = 20000;
    TDynamicQueue Queue(true);
    std::vector<int> Values(Items);
    std::vector<int> Received;
    {
        // The consumer busy-polls Pop until it has every item. Received is read only after
        // Consumer goes out of scope at the closing brace, and the test expects each index exactly
        // once, in push order.
        TSimpleThread Consumer("Consumer", [&](TSimpleThread *) {
            while (static_cast<int>(Received.size()) < Items) {
                void *Item = nullptr;
                if (Queue.Pop(Item))
                    Received.push_back(static_cast<int>(static_cast<int *>(Item) - Values.data()));
            }
        });
        for (int Index = 0; Index < Items; ++Index)
            Queue.Push(&Values[Index]);
    }
    EXPECT_TRUE(Queue.IsEmpty());
    std::vector<int> Expected(Items);
    std::iota(Expected.begin(), Expected.end(), 0);
    EXPECT_EQ(Received, Expected);
}

} // namespace
