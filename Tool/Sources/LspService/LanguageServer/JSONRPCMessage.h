#pragma once

#include "JSONId.h"
#include "JSONRPCResponseError.h"

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <exception>
#include <optional>
#include <variant>

// A request as received from the peer: its params as they came, absent when the message has none.
struct JSONRPCRequest
{
    JSONId id;
    QString method;
    std::optional<nlohmann::json> params;
};

// A notification as received from the peer: its params as they came, null when the message has none.
struct JSONRPCNotification
{
    QString method;
    nlohmann::json params;
};

// One incoming message, classified by the JSON-RPC 2.0 rules.
class JSONRPCMessage
{
public:
    // A response; only its id is read, "result" and "error" stay in the raw bytes.
    struct Response
    {
        JSONId id;
    };
    // An error the peer could not tie to a request ("id": null).
    struct NullIdError
    {
        JSONRPCResponseError error;
    };
    // A response that breaks the envelope's rules but names its request by a number or text id:
    // that request ends with the error.
    struct FailedResponse
    {
        JSONId id;
        std::exception_ptr error;
    };
    using Value = std::variant<JSONRPCRequest, JSONRPCNotification, Response, NullIdError, FailedResponse>;

    // The message must be an object whose "jsonrpc" is a text, "2.0" or it fails with
    // JSONRPCProtocolError::unsupportedVersion. With an "id": a null id needs an "error" object;
    // otherwise the id is a number or a text and the message is a request when it has a text
    // "method", else a response. Without an "id" it is a notification with a text "method".
    // Anything else fails with a JSONCodingError, except an object without "method" whose "id"
    // is a number or a text: that is a FailedResponse carrying the error.
    static Value decode(const QByteArray &data);
    // The same, for a message already parsed from data.
    static Value decode(const nlohmann::json &message, QByteArrayView data);

    // Throws unless the message's "jsonrpc" is the text "2.0": JSONRPCProtocolError::unsupportedVersion
    // for other text, nlohmann's exception when it is missing or not text.
    static void requireVersion(const nlohmann::json &message);
};
