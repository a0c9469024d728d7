#pragma once

#include "DebounceRunner.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

// Runs the block once the triggers have paused for the duration, with the last trigger's value.
template<typename T>
class DebounceFunction
{
public:
    using Block = std::function<QCoro::Task<void>(T)>;

    // Throws DebounceError for a duration it cannot sleep for.
    DebounceFunction(std::chrono::duration<double> duration, Block block, std::shared_ptr<Sleeper> sleeper = Sleeper::system())
        : block_(std::move(block)), runner_(duration, std::move(sleeper))
    {
    }

    // A pending run will not happen; one already running goes on.
    void cancel() { runner_.cancel(); }

    void trigger(T value)
    {
        runner_.run([block = block_, value = std::move(value)]() { return block(value); });
    }

private:
    Block block_;
    DebounceRunner runner_;
};
