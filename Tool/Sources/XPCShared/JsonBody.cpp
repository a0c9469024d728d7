#include "JsonBody.h"

#include <algorithm>

nlohmann::json JsonBody::parse(QByteArrayView body)
{
    nlohmann::json value;
    try {
        value = nlohmann::json::parse(body.begin(), body.end());
    } catch (const nlohmann::json::exception &error) {
        throw refusal(JsonUtils::describe(error, body));
    }
    // nlohmann's reader takes a NUL byte for the end of the text, even within the given range.
    // Inside a string it is refused, so a value that was read has the first NUL right behind it.
    if (const auto nul = std::find(body.begin(), body.end(), '\0'); nul != body.end())
        throw refusal(QStringLiteral("bytes follow the value at byte %1").arg(nul - body.begin()));
    return value;
}

std::invalid_argument JsonBody::refusal(const QString &fault)
{
    return std::invalid_argument(QStringLiteral("The data could not be decoded: %1.").arg(fault).toStdString());
}
