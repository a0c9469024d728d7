#pragma once

#include "ListRawRepresentation.h"
#include "RawRepresentable.h"
#include "UserDefaultsStorageBox.h"

#include <Utils/JsonCodable.h>

#include <QByteArray>
#include <QUrl>
#include <QVariant>

#include <concepts>
#include <optional>
#include <utility>

// Values the store holds as they are: Boolean, integer, real, text, data, and an address (kept as
// its text, which every reader of the file understands).
template<typename T>
concept UserDefaultsStorable = std::same_as<T, bool> || (std::integral<T> && !std::same_as<T, bool>) || std::same_as<T, double>
    || std::same_as<T, QString> || std::same_as<T, QByteArray> || std::same_as<T, QUrl>;

namespace StoredFormDetail {
template<typename T>
struct IsOptional : std::false_type {};
template<typename T>
struct IsOptional<std::optional<T>> : std::true_type {
    using Wrapped = T;
};
} // namespace StoredFormDetail

// An optional of a value stored as it is or through a raw value: absent reads as absent, and
// writing absent removes the key.
template<typename T>
concept OptionalStorable = StoredFormDetail::IsOptional<T>::value
    && (UserDefaultsStorable<typename StoredFormDetail::IsOptional<T>::Wrapped>
        || RawRepresentable<typename StoredFormDetail::IsOptional<T>::Wrapped>);

// Any other value with a JSON form goes into a UserDefaultsStorageBox.
template<typename T>
concept BoxStorable = !UserDefaultsStorable<T> && !OptionalStorable<T> && !RawRepresentable<T> && JsonCodable<T>;

template<typename T>
concept SettingValue = UserDefaultsStorable<T> || OptionalStorable<T> || RawRepresentable<T> || BoxStorable<T>;

// How each kind of setting value is turned into the object the store keeps and back. Reading is
// strict: an object of another type than the kind's (an integer under a Boolean key, say) gives
// nothing, and the caller falls back to the key's default.
namespace StoredForm {

template<UserDefaultsStorable T>
std::optional<T> asIs(const QVariant &object)
{
    const int type = object.typeId();
    if constexpr (std::same_as<T, bool>) {
        if (type == QMetaType::Bool)
            return object.toBool();
    } else if constexpr (std::integral<T>) {
        if (type == QMetaType::LongLong || type == QMetaType::Int || type == QMetaType::Long || type == QMetaType::Short) {
            const qlonglong value = object.toLongLong();
            if (std::in_range<T>(value))
                return T(value);
        }
    } else if constexpr (std::same_as<T, double>) {
        if (type == QMetaType::Double || type == QMetaType::Float)
            return object.toDouble();
    } else if constexpr (std::same_as<T, QString>) {
        if (type == QMetaType::QString)
            return object.toString();
    } else if constexpr (std::same_as<T, QByteArray>) {
        if (type == QMetaType::QByteArray)
            return object.toByteArray();
    } else if constexpr (std::same_as<T, QUrl>) {
        if (type == QMetaType::QString) {
            const QUrl url(object.toString(), QUrl::StrictMode);
            if (url.isValid())
                return url;
        }
    }
    return std::nullopt;
}

template<RawRepresentable T>
std::optional<T> raw(const QVariant &object)
{
    using Raw = typename RawRepresentation<T>::RawValue;
    const std::optional<Raw> value = asIs<Raw>(object);
    if (!value)
        return std::nullopt;
    return RawRepresentation<T>::fromRawValue(*value);
}

// The value the object holds, or nothing when it is of another form.
template<SettingValue T>
std::optional<T> read(const QVariant &object)
{
    if constexpr (UserDefaultsStorable<T>) {
        return asIs<T>(object);
    } else if constexpr (OptionalStorable<T>) {
        using Wrapped = typename StoredFormDetail::IsOptional<T>::Wrapped;
        std::optional<Wrapped> value = read<Wrapped>(object);
        if (!value)
            return std::nullopt;
        return T(std::move(*value));
    } else if constexpr (RawRepresentable<T>) {
        return raw<T>(object);
    } else {
        std::optional<UserDefaultsStorageBox<T>> box = raw<UserDefaultsStorageBox<T>>(object);
        if (!box)
            return std::nullopt;
        return std::move(box->value);
    }
}

// The object to store; an invalid QVariant (only for an absent optional) removes the key.
template<SettingValue T>
QVariant write(const T &value)
{
    if constexpr (std::same_as<T, QUrl>) {
        return value.toString(QUrl::FullyEncoded);
    } else if constexpr (std::integral<T> && !std::same_as<T, bool>) {
        return QVariant(qlonglong(value));
    } else if constexpr (UserDefaultsStorable<T>) {
        return QVariant::fromValue(value);
    } else if constexpr (OptionalStorable<T>) {
        return value ? write(*value) : QVariant();
    } else if constexpr (RawRepresentable<T>) {
        return QVariant::fromValue(RawRepresentation<T>::rawValue(value));
    } else {
        return UserDefaultsStorageBox<T>{value}.rawValue();
    }
}

} // namespace StoredForm
