#pragma once

#include <QString>

#include <utility>

// A switch of the product's behaviour; its key text begins with "FeatureFlag-". Read, written
// and bound exactly like a Boolean PreferenceKey.
class FeatureFlag
{
public:
    using Value = bool;

    FeatureFlag(bool defaultValue, QString key) : defaultValue_(defaultValue), key_(std::move(key)) {}

    const bool &defaultValue() const { return defaultValue_; }
    const QString &key() const { return key_; }

private:
    bool defaultValue_;
    QString key_;
};
