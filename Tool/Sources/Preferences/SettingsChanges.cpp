/*
 * Compares stored settings strictly and merges pending changes into a map. sameStoredValue and
 * changedKeys call each other, so nested maps are compared to any depth under the same rules as
 * the top level.
 */
#include "SettingsChanges.h"

#include <algorithm>
#include <cmath>

bool sameStoredValue(const QVariant &a, const QVariant &b)
{
    // Checked first so that 1 and true, or 1 and 1.0, count as different before any converting
    // comparison runs.
    if (a.typeId() != b.typeId())
        return false;
    switch (a.typeId()) {
    case QMetaType::QVariantMap:
        return changedKeys(a.toMap(), b.toMap()).isEmpty();
    case QMetaType::QVariantList: {
        const QVariantList left = a.toList(), right = b.toList();
        return std::equal(left.cbegin(), left.cend(), right.cbegin(), right.cend(), sameStoredValue);
    }
    case QMetaType::Double:
        // NaN never equals itself, so without the second test a stored NaN would look changed at
        // every comparison.
        return a.toDouble() == b.toDouble() || (std::isnan(a.toDouble()) && std::isnan(b.toDouble()));
    default:
        return a == b;
    }
}

bool applyChanges(QVariantMap &values, const SettingsChanges &changes)
{
    bool changed = false;
    for (auto change = changes.cbegin(); change != changes.cend(); ++change) {
        const auto current = values.find(change.key());
        // An empty optional asks for removal; removing a key that is not there changes nothing.
        if (!*change) {
            if (current != values.end()) {
                values.erase(current);
                changed = true;
            }
        } else if (current == values.end()) {
            values.insert(change.key(), **change);
            changed = true;
        } else if (!sameStoredValue(*current, **change)) {
            *current = **change;
            changed = true;
        }
    }
    return changed;
}

QStringList changedKeys(const QVariantMap &before, const QVariantMap &after)
{
    QStringList keys;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        const auto old = before.constFind(it.key());
        if (old == before.cend() || !sameStoredValue(*old, *it))
            keys.append(it.key());
    }
    // This pass adds only keys missing from after, so no key is listed twice: {a:1, b:2} against
    // {a:3} gives a, then b.
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (!after.contains(it.key()))
            keys.append(it.key());
    }
    return keys;
}
