#pragma once

#include "JSONRPCCoding.h"
#include "JSONRPCMessage.h"

#include <QByteArray>
#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <variant>

// Answers one request of the peer. It never throws: a reply that cannot be written becomes an
// error event of the session. It returns when the reply has been written or the error published.
using ReplyFunction = std::function<QCoro::Task<void>(ReplyOutcome)>;

// What the session publishes: the peer's requests and notifications, and whatever went wrong
// while reading.
struct SessionEvent
{
    struct Request
    {
        JSONRPCRequest request;
        ReplyFunction reply;
        QByteArray data;
    };
    struct Notification
    {
        JSONRPCNotification notification;
        QByteArray data;
    };
    struct Error
    {
        std::exception_ptr error;
    };

    std::variant<Request, Notification, Error> value;
};
