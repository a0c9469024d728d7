/*
 * Debounces by giving each run its own stop source and a detached task that sleeps, then checks
 * its token before calling the block.
 */
#include "DebounceRunner.h"

#include <Utils/DetachedTask.h>

DebounceRunner::DebounceRunner(std::chrono::duration<double> duration, std::shared_ptr<Sleeper> sleeper)
    : duration_(Sleeper::checkedDuration(duration)), sleeper_(std::move(sleeper))
{
}

DebounceRunner::~DebounceRunner()
{
    cancel();
}

void DebounceRunner::cancel()
{
    stop_.request_stop();
}

void DebounceRunner::run(Block block)
{
    cancel();
    // A stop source stays stopped once requested, so the new task needs a fresh one.
    stop_ = std::stop_source();
    startDetached(runAfterSleep(sleeper_, duration_, stop_.get_token(), std::move(block)));
}

// Static and given its own copies, so the coroutine never touches a runner already destroyed.
QCoro::Task<void> DebounceRunner::runAfterSleep(std::shared_ptr<Sleeper> sleeper, std::chrono::nanoseconds duration,
                                                std::stop_token stop, Block block)
{
    co_await sleeper->sleep(duration, stop);
    if (stop.stop_requested())
        co_return;
    co_await block();
}
