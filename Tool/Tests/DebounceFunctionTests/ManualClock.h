#pragma once

#include <DebounceFunction/Sleeper.h>

#include <chrono>
#include <coroutine>
#include <stop_token>
#include <vector>

// A clock that moves only when the test advances it; a sleep on it ends, within advance(), once
// the clock has moved far enough, or inside the stop request that stops it. Stands in for both the throttle's date source and the
// helpers' timer. Tests advance it until every sleep has ended.
class ManualClock : public Sleeper
{
public:
    using TimePoint = std::chrono::system_clock::time_point;

    TimePoint now() const { return now_; }
    void advance(std::chrono::duration<double> step);
    // How many sleeps have not ended yet.
    size_t sleeperCount() const { return sleeping_.size(); }

    QCoro::Task<void> sleep(std::chrono::nanoseconds duration, std::stop_token stop = {}) override;

private:
    struct Sleeping
    {
        TimePoint deadline;
        std::coroutine_handle<> sleeper;
    };
    class Wait;

    TimePoint now_ = TimePoint(std::chrono::hours(24 * 365 * 50));
    std::vector<Sleeping> sleeping_;
};
