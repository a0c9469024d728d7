#pragma once

#include <Utils/OneRunAtATime.h>

#include <QCoro/QCoroTask>
#include <QTimer>

#include <chrono>
#include <functional>

// Runs a poll at once and then every period until it is cancelled or its deadline has passed.
// The deadline is fixed at start(): the clock's time then plus the lifetime; a tick at exactly
// the deadline still polls, the first one after it cancels the timer. A tick is skipped while the
// poll that this timer started last still runs, so a slow reply never overlaps the next poll and
// a late answer cannot overwrite a newer one.
//
// Lives on the event loop's thread; the poll runs there as a task of its own, and whatever it
// throws is logged. Destroying the timer stops it; a poll under way runs to its end.
class PollingTimer
{
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;
    using Poll = std::function<QCoro::Task<void>()>;

    struct Timing
    {
        std::chrono::milliseconds period = std::chrono::seconds(2);
        std::chrono::milliseconds lifetime = std::chrono::minutes(5);
        // The wall clock the deadline is measured on.
        Clock clock = [] { return std::chrono::system_clock::now(); };
    };

    // `deadlinePassed` runs once, on the tick that finds the deadline passed, after the timer
    // was cancelled.
    PollingTimer(Timing timing, Poll poll, std::function<void()> deadlinePassed = {});
    PollingTimer(const PollingTimer &) = delete;
    PollingTimer &operator=(const PollingTimer &) = delete;

    // Fixes the deadline and starts ticking; the first tick comes on the next turn of the event
    // loop.
    void start();
    void cancel();
    bool isActive() const { return timer_.isActive(); }

private:
    void tick();

    Timing timing_;
    Poll poll_;
    std::function<void()> deadlinePassed_;
    std::chrono::system_clock::time_point deadline_;
    QTimer timer_;
    OneRunAtATime polls_;
};
