#pragma once

#include "AsyncStream.h"
#include "DataChannel.h"
#include "MessageFramer.h"
#include "ThreadAffinity.h"

#include <QCoro/QCoroTask>

#include <memory>

// Puts the "Content-Length" message framing on a channel of raw bytes: each write goes out as
// one framed message, and the incoming bytes, in chunks of any size, are cut into whole
// messages.
//
// Malformed input (MessageFramer) or input that ends inside a message ends the incoming stream
// after the messages before it, with one error line in the log; the peer is left running and
// its further output is dropped.
//
// It belongs to the thread that made it: a call from another thread throws LinkUsageError.
class FramedDataChannel : public DataChannel
{
public:
    static std::shared_ptr<FramedDataChannel> create(std::shared_ptr<DataChannel> bytes, qsizetype maxMessageSize = MessageFramer::defaultMaxMessageSize);
    ~FramedDataChannel() override;

    QCoro::Task<void> write(QByteArray message, Delivery delivery = Delivery::prompt) override;
    AsyncStream<QByteArray> &incoming() override
    {
        affinity_.check();
        return messages_;
    }

private:
    explicit FramedDataChannel(std::shared_ptr<DataChannel> bytes);

    // Holds both channels weakly: a reader waiting for the agent's output keeps nothing alive.
    static QCoro::Task<void> readMessages(std::weak_ptr<FramedDataChannel> channel, std::weak_ptr<DataChannel> bytes, qsizetype maxMessageSize);

    const std::shared_ptr<DataChannel> bytes_;
    AsyncStream<QByteArray> messages_;
    ThreadAffinity affinity_;
};
