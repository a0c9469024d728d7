#pragma once

#include "AsyncStream.h"

#include <QByteArray>
#include <QCoro/QCoroTask>

// The transport under a JSON-RPC session: whole messages both ways. An implementation frames
// them onto a byte stream (the agent's pipes) or keeps them in memory (tests).
class DataChannel
{
public:
    virtual ~DataChannel() = default;

    // Writes one whole message. Completes when it is written; throws the transport's error when
    // it cannot be. May be called again before an earlier write has completed.
    virtual QCoro::Task<void> write(QByteArray message) = 0;

    // The whole messages that the peer sends, in order, buffered without bound. The stream ends
    // when the peer's output ends. It has one consumer; a consumer that goes away cancels it.
    virtual AsyncStream<QByteArray> &incoming() = 0;
};
