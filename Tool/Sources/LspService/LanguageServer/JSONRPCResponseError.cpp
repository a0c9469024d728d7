#include "JSONRPCResponseError.h"

#include "SecretMasking.h"

#include <Utils/JsonSupport.h>

JSONRPCResponseError::JSONRPCResponseError(qint64 code, QString message, std::optional<nlohmann::json> data)
    : code_(code), message_(std::move(message)), data_(std::move(data))
{
    QString text = QStringLiteral("JSONRPCResponseError(code: %1, message: %2").arg(code_).arg(message_);
    if (data_)
        text += QStringLiteral(", data: ") + SecretMasking::render(*data_);
    text_ = (text + u')').toStdString();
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
    error = JSONRPCResponseError(json.at("code").get<qint64>(), json.at("message").get<QString>(),
                                 (data == json.end() || data->is_null()) ? std::nullopt : std::optional(*data));
}
