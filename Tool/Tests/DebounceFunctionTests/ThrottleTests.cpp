#include "ManualClock.h"
#include "Settle.h"

#include <DebounceFunction/ThrottleFunction.h>

#include <Support/AwaitHelpers.h>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

using namespace std::chrono_literals;

namespace {

using Duration = ManualClock::TimePoint::duration;

Duration seconds(double value)
{
    return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(value));
}

struct BlockRun
{
    int value;
    ManualClock::TimePoint started;
    ManualClock::TimePoint finished;
    bool done = false;
};

using Runs = std::shared_ptr<std::vector<BlockRun>>;

// Each run takes runTime on the manual clock.
QCoro::Task<void> timedRun(Runs runs, std::shared_ptr<ManualClock> clock, Duration runTime, int value)
{
    runs->push_back({value, clock->now(), {}});
    const size_t index = runs->size() - 1;
    co_await clock->sleep(runTime);
    (*runs)[index].finished = clock->now();
    (*runs)[index].done = true;
}

QCoro::Task<void> failingRun(std::shared_ptr<int> calls)
{
    ++*calls;
    throw std::runtime_error("block failed");
    co_return;
}

// The throttle waits on the manual clock and, unless told another, reads the time from it.
std::shared_ptr<ThrottleFunction<int>> makeThrottle(const std::shared_ptr<ManualClock> &clock, const Runs &runs, Duration runTime,
                                                    ThrottleFunction<int>::Clock now = {})
{
    if (!now)
        now = [clock] { return clock->now(); };
    return ThrottleFunction<int>::create(
        1s, [runs, clock, runTime](int value) { return timedRun(runs, clock, runTime, value); }, clock, std::move(now));
}

} // namespace

TEST(ThrottleFunction, SpacesRunsByTheDurationAfterTheLastFinish)
{
    const auto clock = std::make_shared<ManualClock>();
    const auto start = clock->now();
    const Runs runs = std::make_shared<std::vector<BlockRun>>();
    const auto throttle = makeThrottle(clock, runs, seconds(0.2));

    // The first trigger runs at once.
    throttle->trigger(1);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return runs->size() == 1; }));
    EXPECT_EQ((*runs)[0].started, start);

    // A trigger while that run is in progress is lost.
    throttle->trigger(2);
    clock->advance(0.2s);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return (*runs)[0].done; }));
    const auto firstFinish = (*runs)[0].finished;

    // 0.5 s after the finish: it waits the whole duration from this trigger.
    clock->advance(0.5s);
    throttle->trigger(3);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return clock->sleeperCount() == 1; }));
    clock->advance(0.99s);
    settle();
    EXPECT_EQ(runs->size(), 1u);
    clock->advance(0.01s);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return runs->size() == 2; }));
    EXPECT_EQ((*runs)[1].value, 3);
    EXPECT_EQ((*runs)[1].started - firstFinish, seconds(1.5));
    clock->advance(0.2s);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return (*runs)[1].done; }));

    // 2 s after a finish: at once.
    clock->advance(2s);
    const auto triggered = clock->now();
    throttle->trigger(4);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return runs->size() == 3; }));
    EXPECT_EQ((*runs)[2].value, 4);
    EXPECT_EQ((*runs)[2].started, triggered);
    clock->advance(0.2s);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return (*runs)[2].done; }));
}

TEST(ThrottleFunction, TheDelayDependsOnlyOnItsClock)
{
    // The timer's clock says no time has passed, the throttle's own clock says two seconds have:
    // the run is not delayed.
    const auto timer = std::make_shared<ManualClock>();
    const Runs runs = std::make_shared<std::vector<BlockRun>>();
    auto fixedNow = timer->now();
    const auto throttle = makeThrottle(timer, runs, Duration::zero(), [&fixedNow] { return fixedNow; });

    throttle->trigger(1);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return runs->size() == 1 && (*runs)[0].done; }));
    // Finished at fixedNow; the throttle's clock moves two seconds, the timer's does not.
    fixedNow += 2s;
    throttle->trigger(2);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return runs->size() == 2; }));
}

TEST(ThrottleFunction, AFailingBlockStillEndsItsRun)
{
    const auto clock = std::make_shared<ManualClock>();
    auto calls = std::make_shared<int>(0);
    const auto throttle = ThrottleFunction<int>::create(1s, [calls](int) { return failingRun(calls); }, clock, [clock] { return clock->now(); });

    throttle->trigger(1);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return *calls == 1; }));
    clock->advance(2s);
    throttle->trigger(2);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return *calls == 2; }));
}

TEST(ThrottleFunction, AStartedRunKeepsItsThrottleAlive)
{
    const auto clock = std::make_shared<ManualClock>();
    const Runs runs = std::make_shared<std::vector<BlockRun>>();
    auto throttle = makeThrottle(clock, runs, seconds(0.2));
    throttle->trigger(1);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return (*runs).size() == 1; }));
    clock->advance(0.2s);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return (*runs)[0].done; }));

    // A delayed run waiting to start keeps the throttle after its owner lets it go.
    throttle->trigger(2);
    const std::weak_ptr<ThrottleFunction<int>> watched = throttle;
    ASSERT_TRUE(TestSupport::waitUntil([&] { return clock->sleeperCount() == 1; }));
    throttle.reset();
    EXPECT_FALSE(watched.expired());
    clock->advance(1s);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return (*runs).size() == 2; }));
    EXPECT_FALSE(watched.expired());
    clock->advance(0.2s);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return watched.expired(); }));
    EXPECT_TRUE((*runs)[1].done);
}

TEST(ThrottleFunction, AThrottleReleasedBeforeItsRunStartsRunsNothing)
{
    const auto clock = std::make_shared<ManualClock>();
    const Runs runs = std::make_shared<std::vector<BlockRun>>();
    auto throttle = makeThrottle(clock, runs, Duration::zero());
    const std::weak_ptr<ThrottleFunction<int>> watched = throttle;
    throttle->trigger(1);
    throttle.reset();
    // Gone at once, and with it the block: nothing can run.
    EXPECT_TRUE(watched.expired());
    EXPECT_EQ(runs.use_count(), 1);
    // The run starts, finds no throttle and ends.
    settle();
    EXPECT_TRUE(runs->empty());
}
