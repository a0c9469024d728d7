#pragma once

#include "RawRepresentable.h"

#include <Utils/JsonCodable.h>

// Carries a value the settings store cannot hold directly as the JSON text of the value.
template<JsonCodable T>
struct UserDefaultsStorageBox
{
    T value;

    // The JSON text of the value; empty text when it cannot be encoded (which reads back as
    // nothing).
    QString rawValue() const { return JsonCoding::encode(value).value_or(QString()); }

    static std::optional<UserDefaultsStorageBox> fromRawValue(const QString &raw)
    {
        std::optional<T> decoded = JsonCoding::decode<T>(raw);
        if (!decoded)
            return std::nullopt;
        return UserDefaultsStorageBox{std::move(*decoded)};
    }

    bool operator==(const UserDefaultsStorageBox &other) const { return rawValue() == other.rawValue(); }
};

template<typename T>
struct RawRepresentation<UserDefaultsStorageBox<T>>
{
    using RawValue = QString;

    static QString rawValue(const UserDefaultsStorageBox<T> &box) { return box.rawValue(); }
    static std::optional<UserDefaultsStorageBox<T>> fromRawValue(const QString &raw)
    {
        return UserDefaultsStorageBox<T>::fromRawValue(raw);
    }
};
