#pragma once

#include <QString>

#include <utility>

// An ordinary setting: the key text it is stored under and the value a reader gets when the
// store holds nothing usable there.
template<typename T>
class PreferenceKey
{
public:
    using Value = T;

    PreferenceKey(T defaultValue, QString key) : defaultValue_(std::move(defaultValue)), key_(std::move(key)) {}

    const T &defaultValue() const { return defaultValue_; }
    const QString &key() const { return key_; }

private:
    T defaultValue_;
    QString key_;
};
