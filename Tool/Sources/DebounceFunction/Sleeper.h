#pragma once

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>

// The timer the debounce and throttle helpers wait on. Tests put a manual clock in its place.
class Sleeper
{
public:
    virtual ~Sleeper() = default;

    // Ends after the duration; never blocks the thread.
    virtual QCoro::Task<void> sleep(std::chrono::nanoseconds duration) = 0;

    // Waits on the event loop's timers.
    static std::shared_ptr<Sleeper> system();

    // Seconds as nanoseconds, truncated toward zero. Throws DebounceError for a negative, not
    // finite or too large duration.
    static std::chrono::nanoseconds checkedDuration(std::chrono::duration<double> seconds);
};
