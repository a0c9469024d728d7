#include "ManualClock.h"

#include <algorithm>

struct ManualClock::Wait
{
    ManualClock *clock;
    TimePoint deadline;

    bool await_ready() const noexcept { return clock->now_ >= deadline; }
    void await_suspend(std::coroutine_handle<> sleeper) { clock->sleeping_.push_back({deadline, sleeper}); }
    void await_resume() const noexcept {}
};

void ManualClock::advance(std::chrono::duration<double> step)
{
    now_ += std::chrono::duration_cast<TimePoint::duration>(step);
    // Resumed sleepers may start new sleeps, so the due ones are taken out first.
    std::vector<Sleeping> due;
    const auto firstDue = std::stable_partition(sleeping_.begin(), sleeping_.end(), [this](const Sleeping &s) { return s.deadline > now_; });
    due.assign(firstDue, sleeping_.end());
    sleeping_.erase(firstDue, sleeping_.end());
    for (const Sleeping &sleeping : due)
        sleeping.sleeper.resume();
}

QCoro::Task<void> ManualClock::sleep(std::chrono::nanoseconds duration)
{
    co_await Wait{this, now_ + std::chrono::duration_cast<TimePoint::duration>(duration)};
}
