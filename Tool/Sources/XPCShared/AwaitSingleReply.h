#pragma once

#include "AutoFinishContinuation.h"
#include "XPCConnection.h"
#include "XPCMessage.h"
#include "XPCReplyError.h"

#include <QCoro/QCoroTask>
#include <QDBusMessage>

#include <exception>
#include <functional>
#include <memory>

// The value of a reply that carries none.
struct XPCNoValue
{
};

inline XPCNoValue ignoringReply(const QDBusMessage &)
{
    return {};
}

// Sends one call over the connection and returns the one value its reply converts to. Throws
// what ended the call: XPCConnectionError when the peer cannot be reached, is refused, or the
// call could not be delivered or answered (the bus's error, unchanged); the peer's own error
// (XPCReplyError, or CancellationError for its code -100); or the converter's error. There is no
// time-out beyond the message's own.
template<typename T>
QCoro::Task<T> awaitSingleReply(std::shared_ptr<XPCConnection> connection, XPCMessage message, std::function<T(const QDBusMessage &)> convert)
{
    const QString peer = co_await connection->verifiedPeer();
    AutoFinishContinuation<T> continuation;
    connection->send(
        peer, message,
        [continuation, convert = std::move(convert)](const QDBusMessage &reply) mutable {
            if (reply.type() == QDBusMessage::ErrorMessage) {
                continuation.fail(XPCReplyError::fromReply(reply));
                return;
            }
            std::exception_ptr failure;
            try {
                continuation.deliver(convert(reply));
                return;
            } catch (...) {
                failure = std::current_exception();
            }
            continuation.fail(failure);
        },
        [continuation](std::exception_ptr error) mutable { continuation.fail(std::move(error)); });
    co_return co_await continuation;
}
