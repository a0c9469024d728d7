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

// Appends the compact JSON text of the value to the text. Messages are built in one buffer:
// they are written once per request, and copies showed in the session's cost.
void appendEncoded(std::string &text, const nlohmann::json &value)
{
    requireFiniteNumbers(value);
    try {
        nlohmann::detail::serializer<nlohmann::json> serializer(nlohmann::detail::output_adapter<char>(text), ' ',
                                                                nlohmann::json::error_handler_t::strict);
        serializer.dump(value, false, false, 0);
    } catch (const nlohmann::json::exception &error) {
        throw JSONCodingError::from(JSONCodingError::Kind::encoding, error);
    }
}

QByteArray finished(std::string &&text)
{
    return QByteArray(text.data(), qsizetype(text.size()));
}

std::string messageStart(std::size_t paramsSizeHint)
{
    std::string text;
    text.reserve(96 + paramsSizeHint);
    text += R"({"jsonrpc":"2.0")";
    return text;
}

// The members a request and a notification end with, and the message's end.
QByteArray finishedWithMethodAndParams(std::string &&text, const QString &method, const nlohmann::json &params)
{
    text += R"(,"method":)";
    appendEncoded(text, method);
    text += R"(,"params":)";
    appendEncoded(text, params);
    text += '}';
    return finished(std::move(text));
}

} // namespace

QByteArray JSONRPCCoding::encode(const nlohmann::json &value)
{
    std::string text;
    appendEncoded(text, value);
    return finished(std::move(text));
}

QByteArray JSONRPCCoding::encodeRequest(qint64 id, const QString &method, const nlohmann::json &params)
{
    std::string text = messageStart(params.size() * 32);
    text += R"(,"id":)";
    text += std::to_string(id);
    return finishedWithMethodAndParams(std::move(text), method, params);
}

QByteArray JSONRPCCoding::encodeNotification(const QString &method, const nlohmann::json &params)
{
    return finishedWithMethodAndParams(messageStart(params.size() * 32), method, params);
}

QByteArray JSONRPCCoding::encodeReply(const JSONId &id, const ReplyOutcome &outcome)
{
    std::string text = messageStart(64);
    text += R"(,"id":)";
    appendEncoded(text, id);
    if (const auto *error = std::get_if<JSONRPCResponseError>(&outcome)) {
        text += R"(,"error":)";
        appendEncoded(text, *error);
    } else {
        text += R"(,"result":)";
        appendEncoded(text, std::get<nlohmann::json>(outcome));
    }
    text += '}';
    return finished(std::move(text));
}

nlohmann::json JSONRPCCoding::parse(const QByteArray &data)
{
    try {
        return nlohmann::json::parse(data.begin(), data.end());
    } catch (const nlohmann::json::exception &error) {
        throw JSONCodingError::from(JSONCodingError::Kind::decoding, error);
    }
}
