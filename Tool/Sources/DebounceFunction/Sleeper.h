#pragma once

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <stop_token>

// The timer the debounce and throttle helpers wait on. Tests put a manual clock in its place.
class Sleeper
{
public:
    virtual ~Sleeper() = default;

    // Ends after the duration, or at once when a stop is requested through `stop`: inside that
    // request, so that the sleeper's caller goes on and lets go of what it holds before the
    // request returns. Never blocks the thread.
    virtual QCoro::Task<void> sleep(std::chrono::nanoseconds duration, std::stop_token stop = {}) = 0;

    // Waits on the event loop's timers.
    static std::shared_ptr<Sleeper> system();

    // Seconds as nanoseconds, truncated toward zero. Throws DebounceError for a negative, not
    // finite or too large duration.
    static std::chrono::nanoseconds checkedDuration(std::chrono::duration<double> seconds);
};
