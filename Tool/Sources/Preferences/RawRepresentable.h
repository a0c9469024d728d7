#pragma once

#include <QString>
#include <QtGlobal>

#include <array>
#include <concepts>
#include <optional>

// Values stored through a raw value, an integer or a text: the settings' enumerations, lists
// (their JSON text) and UserDefaultsStorageBox. Each such type specialises RawRepresentation with
//   using RawValue = qint64 or QString;
//   static RawValue rawValue(const T &);
//   static std::optional<T> fromRawValue(const RawValue &);   // nothing when it names no value
template<typename T>
struct RawRepresentation;

template<typename T>
concept RawRepresentable = requires(const T &value, const typename RawRepresentation<T>::RawValue &raw) {
    { RawRepresentation<T>::rawValue(value) } -> std::same_as<typename RawRepresentation<T>::RawValue>;
    { RawRepresentation<T>::fromRawValue(raw) } -> std::same_as<std::optional<T>>;
};

template<typename T>
concept IntegerRawRepresentable = RawRepresentable<T> && std::same_as<typename RawRepresentation<T>::RawValue, qint64>;

template<typename T>
concept TextRawRepresentable = RawRepresentable<T> && std::same_as<typename RawRepresentation<T>::RawValue, QString>;

template<RawRepresentable T>
typename RawRepresentation<T>::RawValue rawValue(const T &value)
{
    return RawRepresentation<T>::rawValue(value);
}

template<RawRepresentable T>
std::optional<T> fromRawValue(const typename RawRepresentation<T>::RawValue &raw)
{
    return RawRepresentation<T>::fromRawValue(raw);
}

// The representation of an enumeration whose cases carry integer raw values, listed here in
// declaration order; a raw value is accepted only when it names one of them.
template<typename E, E... cases>
struct IntegerEnumRepresentation
{
    using RawValue = qint64;
    static constexpr std::array<E, sizeof...(cases)> allCases{cases...};

    static qint64 rawValue(const E &value) { return static_cast<qint64>(value); }
    static std::optional<E> fromRawValue(const qint64 &raw)
    {
        for (E value : allCases) {
            if (static_cast<qint64>(value) == raw)
                return value;
        }
        return std::nullopt;
    }
};

// The cases of an integer enumeration, in declaration order.
template<typename E>
constexpr auto allCases()
{
    return RawRepresentation<E>::allCases;
}
