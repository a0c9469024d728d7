/*
 * Builds the text of a JSON-RPC error object and converts the object to and from JSON, with masked
 * data in the text but unmasked data in the JSON.
 */
#include "JSONRPCResponseError.h"

#include "SecretMasking.h"

#include <Utils/JsonSupport.h>

namespace {

std::string describe(qint64 code, const QString &message, const std::optional<nlohmann::json> &data)
{
    QString text = QStringLiteral("JSONRPCResponseError(code: %1, message: %2").arg(code).arg(message);
    if (data)
        text += QStringLiteral(", data: ") + SecretMasking::render(*data);
    return (text + u')').toStdString();
}

} // namespace

// The base class comes first, so describe() reads message and data before they are moved into the
// members.
JSONRPCResponseError::JSONRPCResponseError(qint64 code, QString message, std::optional<nlohmann::json> data)
    : AgentLinkError(describe(code, message, data)), code_(code), message_(std::move(message)), data_(std::move(data))
{
}

void to_json(nlohmann::json &json, const JSONRPCResponseError &error)
{
    json = nlohmann::json{{"code", error.code()}, {"message", error.message()}};
    if (error.data())
        json["data"] = *error.data();
}

void from_json(const nlohmann::json &json, JSONRPCResponseError &error)
{
    const auto data = json.find("data");
    // A missing or mistyped "code" or "message" throws before error is assigned, which leaves the
    // old value in place.
    error = JSONRPCResponseError(json.at("code").get<qint64>(), json.at("message").get<QString>(),
                                 (data == json.end() || data->is_null()) ? std::nullopt : std::optional(*data));
}
