/*
 * Looks up single members of a JSON object and checks each value's type before converting it, so a
 * failure names the member at fault. Callers run requireObject first: on anything but an object,
 * find gives end(), so the required readers would report a missing key and the optional ones would
 * quietly return nothing.
 */
#pragma once

#include "SettingsDecodingError.h"

#include <Utils/JsonSupport.h>

#include <optional>

// Member readers for the settings' own JSON forms; every failure is a SettingsDecodingError.
namespace JsonDecoding {

inline void requireObject(const nlohmann::json &value, const QString &what)
{
    if (!value.is_object())
        throw SettingsDecodingError::typeMismatch(what, QStringLiteral("an object"));
}

// The reference points into the object and is valid only as long as that object is. A member
// holding null counts as found, so it fails the caller's type check instead.
inline const nlohmann::json &requiredMember(const nlohmann::json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end())
        throw SettingsDecodingError::keyNotFound(QString::fromUtf8(key));
    return *it;
}

inline QString requiredText(const nlohmann::json &object, const char *key)
{
    const nlohmann::json &value = requiredMember(object, key);
    if (!value.is_string())
        throw SettingsDecodingError::typeMismatch(QString::fromUtf8(key), QStringLiteral("a string"));
    return value.get<QString>();
}

inline double requiredNumber(const nlohmann::json &object, const char *key)
{
    const nlohmann::json &value = requiredMember(object, key);
    // Integers and reals both pass, so 1 reads as 1.0; true and "1" are refused.
    if (!value.is_number())
        throw SettingsDecodingError::typeMismatch(QString::fromUtf8(key), QStringLiteral("a number"));
    return value.get<double>();
}

// Missing and null both read as absent; a value of another type is an error.
inline std::optional<QString> optionalText(const nlohmann::json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        throw SettingsDecodingError::typeMismatch(QString::fromUtf8(key), QStringLiteral("a string"));
    return it->get<QString>();
}

// Absence works as in optionalText. The numbers 0 and 1 are not taken for Booleans; they throw.
inline std::optional<bool> optionalBool(const nlohmann::json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (!it->is_boolean())
        throw SettingsDecodingError::typeMismatch(QString::fromUtf8(key), QStringLiteral("a Boolean"));
    return it->get<bool>();
}

} // namespace JsonDecoding
