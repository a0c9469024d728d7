#pragma once

#include "DataChannel.h"

#include <QByteArray>

#include <coroutine>
#include <memory>
#include <optional>

// Awaits the next block of a channel that the reading task holds weakly. The task holds the
// channel only until it is suspended, so a reader that waits does not keep the channel (and the
// agent behind it) alive; when the channel goes, its stream ends the wait. Gives the end at once
// when the channel is gone already.
class NextIncomingBlock
{
public:
    explicit NextIncomingBlock(const std::weak_ptr<DataChannel> &channel) : channel_(channel.lock())
    {
        if (channel_)
            next_.emplace(channel_->incoming().next());
    }

    bool await_ready() { return !next_ || next_->await_ready(); }
    void await_suspend(std::coroutine_handle<> handle)
    {
        next_->await_suspend(handle);
        channel_.reset();
    }
    std::optional<QByteArray> await_resume() { return next_ ? next_->await_resume() : std::nullopt; }

private:
    std::shared_ptr<DataChannel> channel_;
    std::optional<AsyncStream<QByteArray>::NextAwaiter> next_;
};
