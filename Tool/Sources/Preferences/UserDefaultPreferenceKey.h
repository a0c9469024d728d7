#pragma once

#include "DeprecatedPreferenceKey.h"
#include "FeatureFlag.h"
#include "PreferenceKey.h"

#include <concepts>
#include <type_traits>

namespace PreferenceKeyDetail {
template<typename K>
struct IsConforming : std::false_type {};
template<typename T>
struct IsConforming<PreferenceKey<T>> : std::true_type {};
template<>
struct IsConforming<FeatureFlag> : std::true_type {};

template<typename K>
struct IsDeprecated : std::false_type {};
template<typename T>
struct IsDeprecated<DeprecatedPreferenceKey<T>> : std::true_type {};
} // namespace PreferenceKeyDetail

// The key protocol: a key structure with a value type, a default and a key text. Writes and
// seeding take only these.
template<typename K>
concept UserDefaultPreferenceKey = PreferenceKeyDetail::IsConforming<K>::value && requires(const K &key) {
    typename K::Value;
    { key.defaultValue() } -> std::convertible_to<const typename K::Value &>;
    { key.key() } -> std::convertible_to<const QString &>;
};

// Every key structure a reader or a binding accepts: the key protocol or a deprecated key.
template<typename K>
concept ReadablePreferenceKey = UserDefaultPreferenceKey<K> || PreferenceKeyDetail::IsDeprecated<K>::value;
