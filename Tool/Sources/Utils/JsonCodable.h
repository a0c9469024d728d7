#pragma once

#include "JsonSupport.h"

#include <QString>

#include <optional>

// Values with a JSON form (nlohmann to_json / from_json): what the settings store keeps as JSON
// text and what the agent link decodes its answers into.
template<typename T>
concept JsonCodable = requires(const T &value, const nlohmann::json &json) {
    nlohmann::json(value);
    json.get<T>();
};

namespace JsonCoding {

// Compact JSON text of the value; nothing when it cannot be encoded (for instance text that is
// not valid UTF-8).
template<JsonCodable T>
std::optional<QString> encode(const T &value)
{
    try {
        return QString::fromStdString(nlohmann::json(value).dump());
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

// The value decoded from JSON text; nothing on any failure.
template<JsonCodable T>
std::optional<T> decode(const QString &text)
{
    const nlohmann::json json = nlohmann::json::parse(text.toStdString(), nullptr, false);
    if (json.is_discarded())
        return std::nullopt;
    try {
        return json.get<T>();
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

} // namespace JsonCoding
