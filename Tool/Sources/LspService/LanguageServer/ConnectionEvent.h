#pragma once

#include "JSONId.h"
#include "ServerNotification.h"
#include "ServerRequest.h"

#include <variant>

// What the server connection hands its consumer: the agent's requests, with the id they came
// with, and its standard notifications.
struct ConnectionEvent
{
    struct Request
    {
        JSONId id;
        ServerRequest request;
    };

    std::variant<Request, ServerNotification> value;
};
