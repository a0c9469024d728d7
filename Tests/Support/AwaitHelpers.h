#pragma once

#include <QCoro/QCoroTask>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace TestSupport {

using namespace std::chrono_literals;

inline constexpr std::chrono::milliseconds defaultTimeout = 10s;

class TimedOut : public std::runtime_error
{
public:
    TimedOut() : std::runtime_error("timed out waiting") {}
};

namespace detail {

template<typename T>
struct AwaitState
{
    using Value = std::conditional_t<std::is_void_v<T>, bool, T>;
    std::optional<Value> value;
    std::exception_ptr error;
    bool done = false;
    QEventLoop loop;
};

template<typename T>
QCoro::Task<void> runInto(QCoro::Task<T> task, std::shared_ptr<AwaitState<T>> state)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            state->value = true;
        } else {
            state->value = co_await std::move(task);
        }
    } catch (...) {
        state->error = std::current_exception();
    }
    state->done = true;
    state->loop.quit();
}

} // namespace detail

// Runs the event loop until the task ends and returns its result or rethrows its exception.
// Throws TimedOut (and fails the test) when the task has not ended in time.
template<typename T>
T await(QCoro::Task<T> task, std::chrono::milliseconds timeout = defaultTimeout)
{
    auto state = std::make_shared<detail::AwaitState<T>>();
    detail::runInto(std::move(task), state);
    if (!state->done) {
        QTimer::singleShot(timeout, &state->loop, [loop = &state->loop] { loop->exit(1); });
        state->loop.exec();
    }
    if (!state->done) {
        ADD_FAILURE() << "a task did not end within " << timeout.count() << " ms";
        throw TimedOut();
    }
    if (state->error)
        std::rethrow_exception(state->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*state->value);
}

// Runs the event loop until the predicate holds; false (and a test failure) after the time-out.
inline bool waitUntil(const std::function<bool()> &predicate, std::chrono::milliseconds timeout = defaultTimeout)
{
    QDeadlineTimer deadline(timeout);
    while (!predicate()) {
        if (deadline.hasExpired()) {
            ADD_FAILURE() << "condition not met within " << timeout.count() << " ms";
            return false;
        }
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// Waits until the spy has seen at least `count` emissions.
inline bool waitForSignals(QSignalSpy &spy, int count = 1, std::chrono::milliseconds timeout = defaultTimeout)
{
    return waitUntil([&] { return spy.count() >= count; }, timeout);
}

} // namespace TestSupport
