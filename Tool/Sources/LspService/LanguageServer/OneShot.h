#pragma once

#include "EventLoopResumption.h"
#include "ThreadAffinity.h"

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

// A one-shot continuation: one side awaits it, the other resumes it once with a value or an
// error. Later outcomes are ignored, so the first one stands. Copies share the same slot. The
// waiting coroutine is resumed from the event loop, not inside the resuming call.
//
// The slot belongs to the thread that made it: resuming, failing or awaiting it on another thread
// throws LinkUsageError (wrongThread) and changes nothing, and awaiting it on a thread without an
// event loop throws LinkUsageError (noEventLoop) instead of suspending for ever.
template<typename T>
class OneShot
{
public:
    OneShot() : state_(std::make_shared<State>()) {}

    // False when an outcome was already given (this one is ignored).
    bool resume(T value) { return settle(std::move(value)); }
    bool fail(std::exception_ptr error) { return settle(std::move(error)); }

    class Awaiter
    {
    public:
        explicit Awaiter(std::shared_ptr<typename OneShot::State> state) : state_(std::move(state)) {}
        bool await_ready() const
        {
            state_->affinity.check();
            return state_->outcome.index() != 0;
        }
        void await_suspend(std::coroutine_handle<> handle)
        {
            requireEventLoop();
            state_->waiter = handle;
        }
        T await_resume()
        {
            if (auto *error = std::get_if<std::exception_ptr>(&state_->outcome))
                std::rethrow_exception(*error);
            return std::move(std::get<T>(state_->outcome));
        }

    private:
        std::shared_ptr<typename OneShot::State> state_;
    };

    Awaiter operator co_await() const { return Awaiter(state_); }

private:
    struct State
    {
        std::variant<std::monostate, T, std::exception_ptr> outcome;
        std::coroutine_handle<> waiter;
        ThreadAffinity affinity;
    };

    template<typename Outcome>
    bool settle(Outcome outcome)
    {
        state_->affinity.check();
        if (state_->outcome.index() != 0)
            return false;
        state_->outcome = std::move(outcome);
        if (const auto waiter = std::exchange(state_->waiter, nullptr))
            resumeFromEventLoop(waiter);
        return true;
    }

    std::shared_ptr<State> state_;
};
