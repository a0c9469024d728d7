#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <optional>

namespace Platform {

// Property lists, the format macOS keeps bundle information and preferences in, in either of its
// forms: XML and binary. Values map onto QVariant as: dict -> QVariantMap, array -> QVariantList,
// string -> QString, integer -> qlonglong, real -> double, true/false -> bool, data -> QByteArray,
// date -> QDateTime (UTC, to the second).
class PropertyList
{
public:
    // Lists nested deeper are not read: reading recurses, and no list of settings or bundle
    // information comes near it.
    static constexpr int maximumDepth = 512;

    // The top-level value of a list in either form, or nothing when the bytes are neither.
    static std::optional<QVariant> fromData(const QByteArray &bytes);
    static std::optional<QVariant> fromXml(const QByteArray &xml);

    // The XML form when it can carry the value, else the binary form, which carries text the XML
    // form cannot (control characters other than tab, line feed and carriage return, and the
    // non-characters U+FFFE and U+FFFF). Nothing when the value (or one nested in it) has no
    // property-list form, which is also so for text holding NUL or an unpaired surrogate.
    static std::optional<QByteArray> toData(const QVariant &value);
    // Nothing also for text the XML form cannot carry.
    static std::optional<QByteArray> toXml(const QVariant &value);

    // The value as a list gives it back (integers as qlonglong, lists as QVariantList, dates in
    // UTC to the second), or nothing when it has no property-list form.
    static std::optional<QVariant> normalized(const QVariant &value);

    static std::optional<QVariant> readFile(const QString &path);
};

} // namespace Platform
