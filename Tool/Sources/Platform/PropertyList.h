#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <optional>

namespace Platform {

// XML property lists, the format macOS keeps bundle information and preferences in.
// Values map onto QVariant as: dict -> QVariantMap, array -> QVariantList, string -> QString,
// integer -> qlonglong, real -> double, true/false -> bool, data -> QByteArray,
// date -> QDateTime (UTC).
class PropertyList
{
public:
    // The top-level value, or nothing when the text is not a well-formed property list.
    static std::optional<QVariant> fromXml(const QByteArray &xml);
    // Nothing when the value (or one nested in it) has no property-list form.
    static std::optional<QByteArray> toXml(const QVariant &value);

    static std::optional<QVariant> readFile(const QString &path);
};

} // namespace Platform
