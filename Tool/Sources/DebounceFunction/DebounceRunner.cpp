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
    if (cancelled_)
        *cancelled_ = true;
}

void DebounceRunner::run(Block block)
{
    cancel();
    cancelled_ = std::make_shared<bool>(false);
    startDetached(runAfterSleep(sleeper_, duration_, cancelled_, std::move(block)));
}

QCoro::Task<void> DebounceRunner::runAfterSleep(std::shared_ptr<Sleeper> sleeper, std::chrono::nanoseconds duration,
                                                std::shared_ptr<bool> cancelled, Block block)
{
    co_await sleeper->sleep(duration);
    if (*cancelled)
        co_return;
    co_await block();
}
