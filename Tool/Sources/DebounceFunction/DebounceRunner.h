#pragma once

#include "Sleeper.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>

// Runs the block of the last call only, once the calls have paused for the duration. Use it
// from the thread that owns it (the thread's event loop runs the waits).
class DebounceRunner
{
public:
    using Block = std::function<QCoro::Task<void>()>;

    // Throws DebounceError for a duration it cannot sleep for.
    explicit DebounceRunner(std::chrono::duration<double> duration, std::shared_ptr<Sleeper> sleeper = Sleeper::system());
    // A pending block is cancelled with its runner: it would outlive whatever it refers to.
    ~DebounceRunner();

    DebounceRunner(const DebounceRunner &) = delete;
    DebounceRunner &operator=(const DebounceRunner &) = delete;

    // A pending block will not run: its wait ends and the block is released before this returns.
    // One already running goes on.
    void cancel();
    // Cancels the pending block and waits the duration anew for this one.
    void run(Block block);

private:
    static QCoro::Task<void> runAfterSleep(std::shared_ptr<Sleeper> sleeper, std::chrono::nanoseconds duration,
                                           std::stop_token stop, Block block);

    std::chrono::nanoseconds duration_;
    std::shared_ptr<Sleeper> sleeper_;
    // Stops the pending task's sleep; the task checks it once the sleep has ended.
    std::stop_source stop_;
};
