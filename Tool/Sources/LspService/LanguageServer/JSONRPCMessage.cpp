#include "JSONRPCMessage.h"

#include "JSONCodingError.h"
#include "JSONRPCCoding.h"
#include "JSONRPCProtocolError.h"

#include <Utils/JsonSupport.h>

namespace {

JSONRPCMessage::Value classify(const nlohmann::json &message)
{
    const QString version = message.at("jsonrpc").get<QString>();
    if (version != QLatin1String("2.0"))
        throw JSONRPCProtocolError::unsupportedVersion(version);

    const auto id = message.find("id");
    if (id == message.end()) {
        const auto params = message.find("params");
        return JSONRPCNotification{message.at("method").get<QString>(),
                                   params == message.end() ? nlohmann::json() : *params};
    }
    if (id->is_null())
        return JSONRPCMessage::NullIdError{message.at("error").get<JSONRPCResponseError>()};

    JSONId identifier = id->get<JSONId>();
    if (!message.contains("method"))
        return JSONRPCMessage::Response{std::move(identifier)};
    const auto params = message.find("params");
    return JSONRPCRequest{std::move(identifier), message.at("method").get<QString>(),
                          params == message.end() ? std::nullopt : std::optional(*params)};
}

} // namespace

JSONRPCMessage::Value JSONRPCMessage::decode(const QByteArray &data)
{
    return decode(JSONRPCCoding::parse(data));
}

JSONRPCMessage::Value JSONRPCMessage::decode(const nlohmann::json &message)
{
    try {
        if (!message.is_object())
            throw nlohmann::json::type_error::create(302, "a message must be an object", &message);
        return classify(message);
    } catch (const nlohmann::json::exception &error) {
        throw JSONCodingError::from(JSONCodingError::Kind::decoding, error);
    }
}
