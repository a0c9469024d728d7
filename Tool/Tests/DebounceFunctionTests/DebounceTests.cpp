#include "ManualClock.h"
#include "Settle.h"

#include <DebounceFunction/DebounceError.h>
#include <DebounceFunction/DebounceFunction.h>

#include <Support/AwaitHelpers.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace std::chrono_literals;

namespace {

struct BlockRun
{
    int value;
    ManualClock::TimePoint at;
};

using Runs = std::shared_ptr<std::vector<BlockRun>>;

QCoro::Task<void> record(Runs runs, ManualClock::TimePoint at, int value)
{
    runs->push_back({value, at});
    co_return;
}

// A block that records its value with the clock's time when it runs.
DebounceFunction<int>::Block recordingBlock(const Runs &runs, const std::shared_ptr<ManualClock> &clock)
{
    return [runs, clock](int value) { return record(runs, clock->now(), value); };
}

} // namespace

TEST(DebounceFunction, RunsOnceWithTheLastValueAfterThePause)
{
    const auto clock = std::make_shared<ManualClock>();
    const auto start = clock->now();
    const Runs runs = std::make_shared<std::vector<BlockRun>>();
    DebounceFunction<int> debounce(300ms, recordingBlock(runs, clock), clock);

    debounce.trigger(1);
    clock->advance(0.1s);
    settle();
    debounce.trigger(2);
    clock->advance(0.1s);
    settle();
    debounce.trigger(3);
    clock->advance(0.29s);
    settle();
    EXPECT_TRUE(runs->empty());

    clock->advance(0.01s);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !runs->empty(); }));
    EXPECT_EQ(runs->front().value, 3);
    EXPECT_EQ(runs->front().at - start, std::chrono::duration_cast<std::chrono::system_clock::duration>(0.5s));

    clock->advance(10s);
    settle();
    EXPECT_EQ(runs->size(), 1u);
}

TEST(DebounceFunction, CancelPreventsThePendingRunAndALaterTriggerWorks)
{
    const auto clock = std::make_shared<ManualClock>();
    const Runs runs = std::make_shared<std::vector<BlockRun>>();
    DebounceFunction<int> debounce(300ms, recordingBlock(runs, clock), clock);

    debounce.trigger(1);
    clock->advance(0.1s);
    debounce.cancel();
    clock->advance(1s);
    settle();
    EXPECT_TRUE(runs->empty());

    debounce.trigger(2);
    clock->advance(0.3s);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !runs->empty(); }));
    EXPECT_EQ(runs->front().value, 2);
}

TEST(DebounceFunction, DestroyingItCancelsThePendingRun)
{
    const auto clock = std::make_shared<ManualClock>();
    const Runs runs = std::make_shared<std::vector<BlockRun>>();
    {
        DebounceFunction<int> debounce(300ms, recordingBlock(runs, clock), clock);
        debounce.trigger(1);
    }
    clock->advance(1s);
    settle();
    EXPECT_TRUE(runs->empty());
}

TEST(DebounceRunner, RunsOnlyTheLastBlockOnTheEventLoopTimer)
{
    DebounceRunner runner(20ms);
    auto runs = std::make_shared<std::vector<BlockRun>>();
    runner.run([runs] { return record(runs, {}, 1); });
    runner.run([runs] { return record(runs, {}, 2); });
    // The first block's timer is due before the second's, so once the second has run the first
    // has been let go.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !runs->empty(); }));
    ASSERT_EQ(runs->size(), 1u);
    EXPECT_EQ(runs->front().value, 2);
}

TEST(DebounceRunner, RejectsDurationsItCannotSleepFor)
{
    for (const double seconds : {-0.001, std::nan(""), HUGE_VAL, 1e10}) {
        SCOPED_TRACE(seconds);
        try {
            DebounceRunner runner{std::chrono::duration<double>(seconds)};
            ADD_FAILURE() << "accepted";
        } catch (const DebounceError &error) {
            EXPECT_EQ(error.errorCase(), DebounceError::Case::invalidDuration);
        }
    }
    EXPECT_EQ(Sleeper::checkedDuration(std::chrono::duration<double>(1.5e-9)), 1ns);
    EXPECT_EQ(Sleeper::checkedDuration(std::chrono::duration<double>(9e9)), std::chrono::nanoseconds(9'000'000'000'000'000'000));
}
