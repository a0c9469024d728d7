/*
 * Checks that a burst of triggers leads to one run, with the last value, once the pause has
 * passed, and that a pending run can be called off. Most tests put the debouncer on a manual
 * clock, step it and let the event loop settle before they look at the recorded runs. A table
 * drives the test of what is released when a run is called off. The runner is tested on real time,
 * along with the limits of the durations it accepts.
 */
#include "ManualClock.h"
#include "Settle.h"

#include <DebounceFunction/DebounceError.h>
#include <DebounceFunction/DebounceFunction.h>

#include <Support/AwaitHelpers.h>
#include <Support/NamedRow.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace std::chrono_literals;

namespace {

struct BlockRun
{
    int value;
    ManualClock::TimePoint at;
};

using Runs = std::shared_ptr<std::vector<BlockRun>>;

QCoro::Task<void> count(std::shared_ptr<int> runs)
{
    ++*runs;
    co_return;
}

// The parameters are taken by value so that the coroutine frame owns them and no reference can
// outlive its source.
QCoro::Task<void> record(Runs runs, ManualClock::TimePoint at, int value)
{
    runs->push_back({value, at});
    co_return;
}

// A block that records its value with the clock's time when it runs.
DebounceFunction<int>::Block recordingBlock(const Runs &runs, const std::shared_ptr<ManualClock> &clock)
{
    // The time is read when the debouncer calls the block, not when the block is made.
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
    // Each trigger starts the 300 ms again. The last one came at 0.2 s, so the run is due at 0.5
    // s, and at 0.49 s nothing may have run.
    clock->advance(0.29s);
    settle();
    EXPECT_TRUE(runs->empty());

    clock->advance(0.01s);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !runs->empty(); }));
    EXPECT_EQ(runs->front().value, 3);
    EXPECT_EQ(runs->front().at - start, std::chrono::duration_cast<std::chrono::system_clock::duration>(0.5s));

    // Goes far past the deadlines of the replaced triggers, which must not run late.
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
    // Well past the 0.3 s at which the cancelled run was due.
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
        // Still pending when the scope ends and destroys the debouncer.
        debounce.trigger(1);
    }
    clock->advance(1s);
    settle();
    EXPECT_TRUE(runs->empty());
}

namespace {

using HoldingDebounce = DebounceFunction<std::shared_ptr<int>>;

// A way a pending run is called off, and what stays of the debouncer afterwards.
struct CallingOff
{
    const char *name;
    // Takes the owning pointer by reference so that a row can destroy the debouncer itself.
    std::function<void(std::unique_ptr<HoldingDebounce> &)> callOff;
    // The sleeps still running: a new trigger has a sleep of its own.
    size_t sleepsLeft;
    // The block itself is the debouncer's for later triggers until the debouncer goes.
    bool blockReleased;
    // Runs once the clock has passed every duration: the new trigger's.
    int runsAfterwards;
};

using TestSupport::PrintTo;

// Only destruction releases the block, and only a new trigger leaves a sleep and a later run
// behind.
const CallingOff callingOffs[] = {
    {"Cancel", [](std::unique_ptr<HoldingDebounce> &debounce) { debounce->cancel(); }, 0, false, 0},
    {"Destruction", [](std::unique_ptr<HoldingDebounce> &debounce) { debounce.reset(); }, 0, true, 0},
    {"NewTrigger", [](std::unique_ptr<HoldingDebounce> &debounce) { debounce->trigger(std::make_shared<int>(2)); }, 1, false, 1},
};

} // namespace

class DebounceCallingOff : public testing::TestWithParam<CallingOff>
{
};

TEST_P(DebounceCallingOff, StopsTheSleepAndReleasesWhatThePendingRunHeldAtOnce)
{
    const CallingOff &way = GetParam();
    const auto clock = std::make_shared<ManualClock>();
    const auto runs = std::make_shared<int>(0);
    auto blockState = std::make_shared<int>(0);
    auto value = std::make_shared<int>(1);
    // Weak pointers watch the two objects without keeping them alive. The exchanges below give up
    // the test's own references, so that an expired pointer shows that the debouncer has let go.
    const std::weak_ptr<int> heldBlockState = blockState;
    const std::weak_ptr<int> heldValue = value;
    auto debounce = std::make_unique<HoldingDebounce>(
        300ms, [runs, blockState = std::exchange(blockState, nullptr)](std::shared_ptr<int>) { return count(runs); }, clock);
    debounce->trigger(std::exchange(value, nullptr));
    ASSERT_FALSE(heldValue.expired());
    ASSERT_EQ(clock->sleeperCount(), 1u);

    // Neither the clock nor the event loop moves between this call and the checks, so the release
    // and the end of the sleep have to happen inside the call.
    way.callOff(debounce);
    EXPECT_TRUE(heldValue.expired());
    EXPECT_EQ(heldBlockState.expired(), way.blockReleased);
    EXPECT_EQ(clock->sleeperCount(), way.sleepsLeft);

    clock->advance(1s);
    settle();
    EXPECT_EQ(*runs, way.runsAfterwards);
}

INSTANTIATE_TEST_SUITE_P(Ways, DebounceCallingOff, testing::ValuesIn(callingOffs),
                         TestSupport::RowName());

TEST(DebounceRunner, RunsOnlyTheLastBlockOnTheEventLoopTimer)
{
    // No clock is passed, so the 20 ms go by in real time.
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
    // Negative, not a number, infinite and too long: 1e10 s is 1e19 ns, more than the roughly
    // 9.22e18 that 64-bit signed nanoseconds can hold.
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
