/*
 * Frames outgoing messages in write() and cuts incoming bytes in a detached coroutine that
 * create() starts. That reader feeds each chunk to a MessageFramer and passes the whole messages
 * on through messages_, until the bytes end, their framing fails or the channel is gone.
 */
#include "FramedDataChannel.h"

#include "NextIncomingBlock.h"

#include <Logger/Logger.h>
#include <Utils/DetachedTask.h>

std::shared_ptr<FramedDataChannel> FramedDataChannel::create(std::shared_ptr<DataChannel> bytes, qsizetype maxMessageSize)
{
    std::shared_ptr<FramedDataChannel> channel(new FramedDataChannel(bytes));
    startDetached(readMessages(channel, bytes, maxMessageSize));
    return channel;
}

FramedDataChannel::FramedDataChannel(std::shared_ptr<DataChannel> bytes) : bytes_(std::move(bytes)) {}

FramedDataChannel::~FramedDataChannel()
{
    // The reader waits on the byte stream; cancelling it lets the reader end.
    bytes_->incoming().cancel();
}

QCoro::Task<void> FramedDataChannel::write(QByteArray message, Delivery delivery)
{
    affinity_.check();
    QByteArray header = MessageFramer::header(message.size());
    return bytes_->writeParts(std::move(header), std::move(message), delivery);
}

QCoro::Task<void> FramedDataChannel::readMessages(std::weak_ptr<FramedDataChannel> channel, std::weak_ptr<DataChannel> bytes, qsizetype maxMessageSize)
{
    MessageFramer framer(maxMessageSize);
    try {
        while (const std::optional<QByteArray> chunk = co_await NextIncomingBlock(bytes)) {
            const std::shared_ptr<FramedDataChannel> self = channel.lock();
            // The lock lasts for one chunk only: held across the wait, it would keep the channel
            // alive, and the destructor could never run to cancel that wait.
            if (!self)
                co_return;
            framer.append(*chunk);
            while (std::optional<QByteArray> message = framer.takeMessage())
                self->messages_.yield(std::move(*message));
        }
        // Bytes cut short by the destructor's cancel are no framing error, so finish() is skipped.
        if (channel.expired())
            co_return;
        framer.finish();
    } catch (const MessageFramingError &error) {
        Logger::service().error(QStringLiteral("A peer's output is not framed as messages: ") + error.description());
        if (const std::shared_ptr<DataChannel> source = bytes.lock())
            source->incoming().cancel();
    }
    // Reached after a framing error too, so the consumer's stream ends either way.
    if (const std::shared_ptr<FramedDataChannel> self = channel.lock())
        self->messages_.finish();
}
