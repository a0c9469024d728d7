#pragma once

#include <coroutine>
#include <exception>
#include <memory>
#include <utility>
#include <variant>

// The error to end a call with in place of a replied one: CancellationError for the code -100,
// in any domain; any other error unchanged.
std::exception_ptr replyErrorWithCancellation(std::exception_ptr error);

// Where a call's one outcome goes: the reply delivers a value or fails, the connection fails it
// when it is closed under the call, and the first outcome stands; later ones are dropped. One
// coroutine awaits it and is resumed inside the call that settles it, so settle it only where
// the caller may run on (a reply handler, a task posted to the event loop). Copies share the slot.
template<typename T>
class AutoFinishContinuation
{
public:
    AutoFinishContinuation() : state_(std::make_shared<State>()) {}

    void deliver(T value) { settle(std::move(value)); }
    // An error the other side replied with code -100, in any domain, becomes CancellationError.
    void fail(std::exception_ptr error) { settle(replyErrorWithCancellation(std::move(error))); }

    class Awaiter
    {
    public:
        explicit Awaiter(std::shared_ptr<typename AutoFinishContinuation::State> state) : state_(std::move(state)) {}
        bool await_ready() const noexcept { return state_->outcome.index() != 0; }
        void await_suspend(std::coroutine_handle<> handle) noexcept { state_->waiter = handle; }
        T await_resume()
        {
            if (auto *error = std::get_if<std::exception_ptr>(&state_->outcome))
                std::rethrow_exception(*error);
            return std::move(std::get<T>(state_->outcome));
        }

    private:
        std::shared_ptr<typename AutoFinishContinuation::State> state_;
    };

    Awaiter operator co_await() const { return Awaiter(state_); }

private:
    struct State
    {
        std::variant<std::monostate, T, std::exception_ptr> outcome;
        std::coroutine_handle<> waiter;
    };

    template<typename Outcome>
    void settle(Outcome outcome)
    {
        if (state_->outcome.index() != 0)
            return;
        state_->outcome = std::move(outcome);
        if (const auto waiter = std::exchange(state_->waiter, nullptr))
            waiter.resume();
    }

    std::shared_ptr<State> state_;
};

