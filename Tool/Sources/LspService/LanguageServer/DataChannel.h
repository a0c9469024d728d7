#pragma once

#include "AsyncStream.h"

#include <QByteArray>
#include <QCoro/QCoroTask>

// The transport under a JSON-RPC session: whole messages both ways. An implementation frames
// them onto a byte stream (the agent's pipes) or keeps them in memory (tests).
class DataChannel
{
public:
    // When a message has to reach the peer. One the peer acts on (a request, a reply) goes as soon
    // as it can. One that asks for nothing back (a notification) may wait for the next message or
    // the end of the event-loop pass, so that the peer takes both with one read: a cancellation
    // or a document change sent right before a request no longer costs the peer a wake-up of its
    // own. The order of messages is the order of the writes either way.
    enum class Delivery { prompt, withNext };

    virtual ~DataChannel() = default;

    // Writes one whole message. Completes when it is written; throws the transport's error when
    // it cannot be. May be called again before an earlier write has completed.
    virtual QCoro::Task<void> write(QByteArray message, Delivery delivery = Delivery::prompt) = 0;
    // Writes one whole message given as a head and a body, as one write of both joined would. A
    // channel that hands both to the system as they are saves joining them: a framed document is
    // a header of a few bytes before hundreds of kilobytes.
    virtual QCoro::Task<void> writeParts(QByteArray head, QByteArray body, Delivery delivery = Delivery::prompt)
    {
        return write(head + body, delivery);
    }

    // The whole messages that the peer sends, in order, buffered without bound. The stream ends
    // when the peer's output ends. It has one consumer; a consumer that goes away cancels it.
    virtual AsyncStream<QByteArray> &incoming() = 0;
};
