#include "JSONRPCCoding.h"

#include "JSONCodingError.h"

#include <Utils/JsonSupport.h>

#include <cmath>

namespace {

void requireFiniteNumbers(const nlohmann::json &value)
{
    if (value.is_number_float()) {
        if (!std::isfinite(value.get<double>()))
            throw JSONCodingError(JSONCodingError::Kind::encoding, QStringLiteral("a number is not finite"));
    } else if (value.is_structured()) {
        for (const nlohmann::json &element : value)
            requireFiniteNumbers(element);
    }
}

} // namespace

QByteArray JSONRPCCoding::encode(const nlohmann::json &value)
{
    requireFiniteNumbers(value);
    try {
        return QByteArray::fromStdString(value.dump());
    } catch (const nlohmann::json::exception &error) {
        throw JSONCodingError::from(JSONCodingError::Kind::encoding, error);
    }
}

QByteArray JSONRPCCoding::encodeRequest(qint64 id, const QString &method, const nlohmann::json &params)
{
    return "{\"jsonrpc\":\"2.0\",\"id\":" + QByteArray::number(id) + ",\"method\":" + encode(method)
           + ",\"params\":" + encode(params) + '}';
}

QByteArray JSONRPCCoding::encodeNotification(const QString &method, const nlohmann::json &params)
{
    return "{\"jsonrpc\":\"2.0\",\"method\":" + encode(method) + ",\"params\":" + encode(params) + '}';
}

QByteArray JSONRPCCoding::encodeReply(const JSONId &id, const ReplyOutcome &outcome)
{
    QByteArray reply = "{\"jsonrpc\":\"2.0\",\"id\":" + encode(id);
    if (const auto *error = std::get_if<JSONRPCResponseError>(&outcome))
        reply += ",\"error\":" + encode(*error);
    else
        reply += ",\"result\":" + encode(std::get<nlohmann::json>(outcome));
    return reply + '}';
}

nlohmann::json JSONRPCCoding::parse(const QByteArray &data)
{
    try {
        return nlohmann::json::parse(data.begin(), data.end());
    } catch (const nlohmann::json::exception &error) {
        throw JSONCodingError::from(JSONCodingError::Kind::decoding, error);
    }
}
