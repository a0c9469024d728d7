/*
 * Sorts one incoming JSON-RPC message into the kinds of JSONRPCMessage::Value. The byte overload
 * of decode parses first and hands the tree on, so a parse failure goes straight to the caller.
 * classify picks the kind by which members are present, and classifyObject turns the JSON
 * library's exceptions into a JSONCodingError. When that fails, decode looks once more for the
 * request the message answers and, if there is one, returns the error as a value instead of
 * throwing it.
 */
#include "JSONRPCMessage.h"

#include "JSONCodingError.h"
#include "JSONRPCCoding.h"
#include "JSONRPCProtocolError.h"

#include <Utils/JsonSupport.h>

namespace {

JSONRPCMessage::Value classify(const nlohmann::json &message)
{
    JSONRPCMessage::requireVersion(message);

    const auto id = message.find("id");
    if (id == message.end()) {
        const auto params = message.find("params");
        return JSONRPCNotification{message.at("method").get<QString>(),
                                   params == message.end() ? nlohmann::json() : *params};
    }
    // A null id is accepted only with an "error": {"jsonrpc": "2.0", "id": null, "method": "x"}
    // fails in at("error").
    if (id->is_null())
        return JSONRPCMessage::NullIdError{message.at("error").get<JSONRPCResponseError>()};

    JSONId identifier = id->get<JSONId>();
    // The presence of the key decides, not its type: {"id": 1, "method": 5} counts as a request
    // and fails in get<QString>(), and answeredRequest() does not take it for a response either.
    if (!message.contains("method"))
        return JSONRPCMessage::Response{std::move(identifier)};
    const auto params = message.find("params");
    return JSONRPCRequest{std::move(identifier), message.at("method").get<QString>(),
                          params == message.end() ? std::nullopt : std::optional(*params)};
}

JSONRPCMessage::Value classifyObject(const nlohmann::json &message, QByteArrayView data)
{
    try {
        if (!message.is_object())
            throw nlohmann::json::type_error::create(302, "a message must be an object", &message);
        return classify(message);
    } catch (const nlohmann::json::exception &error) {
        throw JSONCodingError::from(JSONCodingError::Kind::decoding, error, data);
    }
}

// The request that a message answers: an object without "method" whose "id" is a number or a
// text.
std::optional<JSONId> answeredRequest(const nlohmann::json &message)
{
    if (!message.is_object() || message.contains("method"))
        return std::nullopt;
    const auto id = message.find("id");
    if (id == message.end())
        return std::nullopt;
    try {
        return id->get<JSONId>();
    } catch (const nlohmann::json::exception &) {
        return std::nullopt;
    }
}

} // namespace

JSONRPCMessage::Value JSONRPCMessage::decode(const QByteArray &data)
{
    return decode(JSONRPCCoding::parse(data), data);
}

JSONRPCMessage::Value JSONRPCMessage::decode(const nlohmann::json &message, QByteArrayView data)
{
    try {
        return classifyObject(message, data);
    } catch (const AgentLinkError &) {
        // Its caller waits for an answer with that id and nothing else would end the wait.
        std::optional<JSONId> id = answeredRequest(message);
        // A bare throw passes the original error on. With {"jsonrpc": "1.0", "id": 7} the id is
        // found, so the unsupportedVersion error travels in a FailedResponse for request 7.
        if (!id)
            throw;
        return FailedResponse{std::move(*id), std::current_exception()};
    }
}

void JSONRPCMessage::requireVersion(const nlohmann::json &message)
{
    const nlohmann::json &version = message.at("jsonrpc");
    // A version that is not text fails in get<QString>() as a mistyped member.
    if (!version.is_string() || version.get_ref<const std::string &>() != "2.0")
        throw JSONRPCProtocolError::unsupportedVersion(version.get<QString>());
}
