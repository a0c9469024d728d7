#include "ManualClock.h"

#include <algorithm>
#include <memory>

class ManualClock::Wait
{
public:
    Wait(ManualClock *clock, TimePoint deadline, std::stop_token stop) : clock_(clock), deadline_(deadline), stop_(std::move(stop)) {}

    bool await_ready() const noexcept { return clock_->now_ >= deadline_ || stop_.stop_requested(); }
    void await_suspend(std::coroutine_handle<> sleeper)
    {
        clock_->sleeping_.push_back({deadline_, sleeper});
        onStop_ = std::make_unique<std::stop_callback<EndEarly>>(stop_, EndEarly{clock_, sleeper});
    }
    void await_resume() const noexcept {}

private:
    // A stopped sleep leaves the clock and ends inside the stop request, as the system's does.
    struct EndEarly
    {
        ManualClock *clock;
        std::coroutine_handle<> sleeper;
        void operator()() const
        {
            std::erase_if(clock->sleeping_, [this](const Sleeping &sleeping) { return sleeping.sleeper == sleeper; });
            sleeper.resume();
        }
    };

    ManualClock *clock_;
    TimePoint deadline_;
    std::stop_token stop_;
    // Behind a pointer: GCC 12 moves an awaiter into the coroutine frame.
    std::unique_ptr<std::stop_callback<EndEarly>> onStop_;
};

void ManualClock::advance(std::chrono::duration<double> step)
{
    now_ += std::chrono::duration_cast<TimePoint::duration>(step);
    // One at a time, in the order they began: a resumed sleeper may start or stop other sleeps.
    for (;;) {
        const auto due = std::find_if(sleeping_.begin(), sleeping_.end(), [this](const Sleeping &s) { return s.deadline <= now_; });
        if (due == sleeping_.end())
            return;
        const std::coroutine_handle<> sleeper = due->sleeper;
        sleeping_.erase(due);
        sleeper.resume();
    }
}

QCoro::Task<void> ManualClock::sleep(std::chrono::nanoseconds duration, std::stop_token stop)
{
    co_await Wait(this, now_ + std::chrono::duration_cast<TimePoint::duration>(duration), std::move(stop));
}
