#pragma once

#include <QString>

#include <utility>

// A retired setting whose stored value may still have to be read. It is deliberately not a
// UserDefaultPreferenceKey, so the typed writes and the seeding operations refuse it at compile
// time; only the readers and the bindings take it.
template<typename T>
class DeprecatedPreferenceKey
{
public:
    using Value = T;

    DeprecatedPreferenceKey(T defaultValue, QString key) : defaultValue_(std::move(defaultValue)), key_(std::move(key)) {}

    const T &defaultValue() const { return defaultValue_; }
    const QString &key() const { return key_; }

private:
    T defaultValue_;
    QString key_;
};
