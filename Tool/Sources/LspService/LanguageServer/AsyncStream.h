#pragma once

#include "EventLoopResumption.h"
#include "LinkUsageError.h"
#include "ThreadAffinity.h"

#include <coroutine>
#include <deque>
#include <optional>
#include <utility>

// An unbounded stream of values with one consumer. The producer yields values and finishes the
// stream; the consumer awaits next() until it gives the end (std::nullopt). Values are never
// dropped while the stream is open, and a waiting consumer is resumed from the event loop, not
// inside the producer's call.
//
// The stream belongs to the thread that made it: a call on another thread throws LinkUsageError
// (wrongThread) and changes nothing. A next() awaited while another one waits throws
// LinkUsageError (secondWaiter), and one awaited on a thread without an event loop throws
// LinkUsageError (noEventLoop); the waiting one keeps waiting.
template<typename T>
class AsyncStream
{
public:
    AsyncStream() = default;
    AsyncStream(const AsyncStream &) = delete;
    AsyncStream &operator=(const AsyncStream &) = delete;
    ~AsyncStream() { wakeWaiter(std::nullopt); }

    // Producer: appends one value. A value yielded after the end is dropped.
    void yield(T value)
    {
        affinity_.check();
        if (ended_)
            return;
        if (waiter_)
            wakeWaiter(std::move(value));
        else
            buffer_.push_back(std::move(value));
    }

    // Producer: ends the stream; the consumer still receives the values already yielded.
    void finish()
    {
        affinity_.check();
        ended_ = true;
        if (buffer_.empty())
            wakeWaiter(std::nullopt);
    }

    // Consumer: stops consuming. Buffered values are dropped, a waiting next() gets the end and
    // later yields are dropped.
    void cancel()
    {
        affinity_.check();
        ended_ = true;
        buffer_.clear();
        wakeWaiter(std::nullopt);
    }

    // True once the stream was finished or cancelled (values may still be buffered).
    bool hasEnded() const
    {
        affinity_.check();
        return ended_;
    }

    class NextAwaiter
    {
    public:
        explicit NextAwaiter(AsyncStream &stream) : stream_(stream) {}

        bool await_ready()
        {
            stream_.affinity_.check();
            if (!stream_.buffer_.empty()) {
                result_ = std::move(stream_.buffer_.front());
                stream_.buffer_.pop_front();
                return true;
            }
            return stream_.ended_;
        }
        void await_suspend(std::coroutine_handle<> handle)
        {
            if (stream_.waiter_)
                throw LinkUsageError(LinkUsageError::Kind::secondWaiter);
            requireEventLoop();
            stream_.waiter_ = Waiter{handle, &result_};
        }
        std::optional<T> await_resume() { return std::move(result_); }

    private:
        AsyncStream &stream_;
        std::optional<T> result_;
    };

    // The next value, or std::nullopt once the stream has ended and its buffer is drained.
    // Only one next() may be awaited at a time.
    NextAwaiter next() { return NextAwaiter(*this); }

private:
    struct Waiter
    {
        std::coroutine_handle<> handle;
        std::optional<T> *slot;
    };

    void wakeWaiter(std::optional<T> value)
    {
        if (!waiter_)
            return;
        const Waiter waiter = *std::exchange(waiter_, std::nullopt);
        *waiter.slot = std::move(value);
        resumeFromEventLoop(waiter.handle);
    }

    std::deque<T> buffer_;
    bool ended_ = false;
    std::optional<Waiter> waiter_;
    ThreadAffinity affinity_;
};
