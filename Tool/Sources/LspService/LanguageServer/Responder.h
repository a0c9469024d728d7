#pragma once

#include "JSONId.h"

#include <QByteArray>

#include <nlohmann/json.hpp>

#include <exception>
#include <functional>
#include <variant>

// A response as the session routes it: its id, the raw bytes of the whole message, and the
// message as the session parsed it, from which the typed request decodes the result without
// parsing the bytes again.
struct UntypedResponse
{
    JSONId id;
    QByteArray data;
    nlohmann::json message;
};

// The outcome of one request: its response, or the error that ended it.
using ResponderOutcome = std::variant<UntypedResponse, std::exception_ptr>;

// Receives the outcome of one request, on the session's thread, at most once. It must not block.
using Responder = std::function<void(ResponderOutcome)>;
