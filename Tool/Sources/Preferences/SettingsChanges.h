#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <optional>

// Changes to a suite's settings that are not in its file yet: the new value of each key, or nothing
// where the key is removed.
using SettingsChanges = QMap<QString, std::optional<QVariant>>;

// Equal in type and value, recursively: QVariant's own comparison takes true for 1 and 1.0 for 1,
// but a Boolean reader and an integer reader see those differently.
bool sameStoredValue(const QVariant &a, const QVariant &b);

// Applies the changes; true when that changed anything.
bool applyChanges(QVariantMap &values, const SettingsChanges &changes);

// The keys whose value differs between the two, another type counting as a change.
QStringList changedKeys(const QVariantMap &before, const QVariantMap &after);
