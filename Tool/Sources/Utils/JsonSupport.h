#pragma once

// nlohmann-json support for the types our records are made of: QString (as UTF-8 text) and
// std::optional (absent as null), and helpers for records whose absent fields are left out.

#include "Utf8String.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace nlohmann {

template<>
struct adl_serializer<QString>
{
    static void to_json(json &j, const QString &value) { j = utf8String(value); }
    static void from_json(const json &j, QString &value) { value = textOfUtf8(j.get<std::string>()); }
};

template<typename T>
struct adl_serializer<std::optional<T>>
{
    static void to_json(json &j, const std::optional<T> &value)
    {
        if (value)
            j = *value;
        else
            j = nullptr;
    }
    static void from_json(const json &j, std::optional<T> &value)
    {
        if (j.is_null())
            value.reset();
        else
            value = j.get<T>();
    }
};

} // namespace nlohmann

namespace JsonFields {

// Reads a member that may be missing or null (both give an absent value); a value of another
// type throws nlohmann's type_error, failing the whole decode.
template<typename T>
void readOptional(const nlohmann::json &object, std::string_view key, std::optional<T> &field)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        field.reset();
    else
        field = it->template get<T>();
}

// Reads a member that may be missing, keeping the field's current value as the default.
template<typename T>
void readWithDefault(const nlohmann::json &object, std::string_view key, T &field)
{
    const auto it = object.find(key);
    if (it != object.end())
        field = it->template get<T>();
}

// A record whose members are all optional would read any other JSON value as an empty record;
// this refuses it with nlohmann's type_error, as a record with a required member does.
inline void requireObject(const nlohmann::json &json)
{
    if (!json.is_object())
        throw nlohmann::json::type_error::create(302, std::string("type must be object, but is ") + json.type_name(), &json);
}

// Writes the member only when the value is present.
template<typename T>
void writeOptional(nlohmann::json &object, std::string_view key, const std::optional<T> &field)
{
    if (field)
        object[std::string(key)] = *field;
}

} // namespace JsonFields
