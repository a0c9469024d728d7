#include "Sleeper.h"

#include "DebounceError.h"

#include <QCoro/QCoroTimer>
#include <QTimer>

#include <cmath>
#include <limits>

namespace {

class TimerSleeper : public Sleeper
{
public:
    QCoro::Task<void> sleep(std::chrono::nanoseconds duration) override
    {
        // A QTimer interval is an int of milliseconds; longer waits are taken in steps.
        constexpr std::chrono::milliseconds longestStep(std::numeric_limits<int>::max());
        auto remaining = std::chrono::ceil<std::chrono::milliseconds>(duration);
        do {
            const auto step = std::min(remaining, longestStep);
            QTimer timer;
            timer.setTimerType(Qt::PreciseTimer);
            timer.setSingleShot(true);
            timer.start(step);
            co_await timer;
            remaining -= step;
        } while (remaining.count() > 0);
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
