#pragma once

#include "OneShot.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

// A value that comes once, for any number of waiters: each one awaits wait() and gets the value,
// at once when it has already come. The first value given stands. A waiter is resumed from the
// event loop and does not need the latch to live on, so its owner may open it as it goes away.
template<typename T>
class Latch
{
public:
    Latch() = default;
    Latch(const Latch &) = delete;
    Latch &operator=(const Latch &) = delete;

    void open(T value)
    {
        if (state_->value)
            return;
        state_->value = std::move(value);
        for (OneShot<T> &waiter : std::exchange(state_->waiters, {}))
            waiter.resume(*state_->value);
    }

    bool isOpen() const { return state_->value.has_value(); }

    QCoro::Task<T> wait() const { return waitFor(state_); }

private:
    struct State
    {
        std::optional<T> value;
        std::vector<OneShot<T>> waiters;
    };

    static QCoro::Task<T> waitFor(std::shared_ptr<State> state)
    {
        if (state->value)
            co_return *state->value;
        OneShot<T> waiter;
        state->waiters.push_back(waiter);
        co_return co_await waiter;
    }

    std::shared_ptr<State> state_ = std::make_shared<State>();
};
