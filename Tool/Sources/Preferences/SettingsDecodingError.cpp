/*
 * Composes the error texts and keeps a std::string copy, so that what() can return a pointer that
 * lives as long as the error.
 */
#include "SettingsDecodingError.h"

SettingsDecodingError::SettingsDecodingError(Kind kind, QString description)
    : kind_(kind), description_(std::move(description)), what_(description_.toStdString())
{
}

SettingsDecodingError SettingsDecodingError::keyNotFound(const QString &key)
{
    return {Kind::keyNotFound, QStringLiteral("No value associated with key \"%1\".").arg(key)};
}

SettingsDecodingError SettingsDecodingError::typeMismatch(const QString &key, const QString &expected)
{
    // Passing both arguments at once keeps a "%1" inside either text from being replaced.
    return {Kind::typeMismatch, QStringLiteral("Expected to decode %1 for key \"%2\".").arg(expected, key)};
}
