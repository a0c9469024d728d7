#include "Sleeper.h"

#include "DebounceError.h"

#include <QTimer>

#include <cmath>
#include <coroutine>
#include <limits>

namespace {

// One wait on an event-loop timer, ended early by a stop request. Movable, as GCC 12 moves an
// awaiter into the coroutine frame: what must not move lives behind pointers.
class TimerWait
{
public:
    TimerWait(std::chrono::milliseconds interval, std::stop_token stop) : interval_(interval), stop_(std::move(stop)) {}

    bool await_ready() const noexcept { return stop_.stop_requested(); }
    void await_suspend(std::coroutine_handle<> sleeper)
    {
        timer_->setTimerType(Qt::PreciseTimer);
        timer_->setSingleShot(true);
        QObject::connect(timer_.get(), &QTimer::timeout, [sleeper] { sleeper.resume(); });
        timer_->start(interval_);
        // Last: from here on a stop request may resume the sleeper, which ends this wait.
        onStop_ = std::make_unique<std::stop_callback<EndEarly>>(stop_, EndEarly{timer_.get(), sleeper});
    }
    void await_resume() const noexcept {}

private:
    struct EndEarly
    {
        QTimer *timer;
        std::coroutine_handle<> sleeper;
        void operator()() const
        {
            timer->stop();
            sleeper.resume();
        }
    };

    std::chrono::milliseconds interval_;
    std::stop_token stop_;
    std::unique_ptr<QTimer> timer_ = std::make_unique<QTimer>();
    std::unique_ptr<std::stop_callback<EndEarly>> onStop_;
};

class TimerSleeper : public Sleeper
{
public:
    QCoro::Task<void> sleep(std::chrono::nanoseconds duration, std::stop_token stop) override
    {
        // A QTimer interval is an int of milliseconds; longer waits are taken in steps.
        constexpr std::chrono::milliseconds longestStep(std::numeric_limits<int>::max());
        auto remaining = std::chrono::ceil<std::chrono::milliseconds>(duration);
        do {
            const auto step = std::min(remaining, longestStep);
            co_await TimerWait(step, stop);
            remaining -= step;
        } while (remaining.count() > 0 && !stop.stop_requested());
    }
};

} // namespace

std::shared_ptr<Sleeper> Sleeper::system()
{
    static const std::shared_ptr<Sleeper> sleeper = std::make_shared<TimerSleeper>();
    return sleeper;
}

std::chrono::nanoseconds Sleeper::checkedDuration(std::chrono::duration<double> seconds)
{
    const double nanoseconds = seconds.count() * 1e9;
    // 2^63 is exactly representable; every double below it converts without overflow.
    if (!std::isfinite(nanoseconds) || nanoseconds < 0 || nanoseconds >= 9223372036854775808.0)
        throw DebounceError(DebounceError::Case::invalidDuration);
    return std::chrono::nanoseconds(static_cast<std::int64_t>(nanoseconds));
}
