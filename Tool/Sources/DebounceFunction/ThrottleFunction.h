#pragma once

#include "Sleeper.h"

#include <Logger/Logger.h>
#include <Utils/DetachedTask.h>

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>

#include <chrono>
#include <functional>
#include <memory>

// Runs the block for the first trigger of a burst and drops the triggers that come while that
// run waits or runs. A trigger that comes less than the duration after the last run finished
// waits the whole duration before it runs. Made through create(): a started run keeps its
// throttle alive until the run has finished. Use it from the thread that owns it.
template<typename T>
class ThrottleFunction : public std::enable_shared_from_this<ThrottleFunction<T>>
{
    struct ConstructionKey
    {
    };

public:
    using Block = std::function<QCoro::Task<void>(T)>;
    using TimePoint = std::chrono::system_clock::time_point;
    using Clock = std::function<TimePoint()>;

    // The clock tells whether a trigger comes too soon after the last run. Throws DebounceError
    // for a duration it cannot sleep for.
    static std::shared_ptr<ThrottleFunction> create(std::chrono::duration<double> duration, Block block,
                                                    std::shared_ptr<Sleeper> sleeper = Sleeper::system(),
                                                    Clock now = [] { return std::chrono::system_clock::now(); })
    {
        return std::make_shared<ThrottleFunction>(ConstructionKey(), Sleeper::checkedDuration(duration), std::move(block),
                                                  std::move(sleeper), std::move(now));
    }

    ThrottleFunction(ConstructionKey, std::chrono::nanoseconds duration, Block block, std::shared_ptr<Sleeper> sleeper, Clock now)
        : duration_(duration), block_(std::move(block)), sleeper_(std::move(sleeper)), now_(std::move(now))
    {
    }

    void trigger(T value)
    {
        if (runPending_)
            return;
        schedule(std::move(value), now_() - lastFinishTime_ < duration_);
    }

private:
    void schedule(T value, bool delayed)
    {
        runPending_ = true;
        startDetached(run(this->weak_from_this(), std::move(value), delayed));
    }

    void finish()
    {
        runPending_ = false;
        lastFinishTime_ = now_();
    }

    static QCoro::Task<void> run(std::weak_ptr<ThrottleFunction> weakThrottle, T value, bool delayed)
    {
        // The run starts on a later turn of the event loop, so a throttle released right after
        // its trigger runs nothing.
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        const std::shared_ptr<ThrottleFunction> throttle = weakThrottle.lock();
        if (!throttle)
            co_return;
        if (delayed)
            co_await throttle->sleeper_->sleep(throttle->duration_);
        // A failing block still ends its run; otherwise every later trigger would be dropped.
        try {
            co_await throttle->block_(std::move(value));
        } catch (const std::exception &error) {
            Logger::service().error(error);
        } catch (...) {
            Logger::service().error(QStringLiteral("a throttled block failed"));
        }
        throttle->finish();
    }

    const std::chrono::nanoseconds duration_;
    const Block block_;
    const std::shared_ptr<Sleeper> sleeper_;
    const Clock now_;
    bool runPending_ = false;
    // The first trigger is never delayed.
    TimePoint lastFinishTime_{};
};
