#pragma once

#include <QByteArray>
#include <QVariant>

#include <optional>

namespace Platform {

// The binary form of property lists, through libplist, with the value mapping of PropertyList.
class BinaryPropertyList
{
public:
    static bool isBinary(const QByteArray &bytes);
    // Nothing when the bytes are no binary property list or hold a value with no QVariant form
    // (a keyed archiver's object reference).
    static std::optional<QVariant> read(const QByteArray &bytes);
    // Nothing when the value (or one nested in it) has no property-list form.
    static std::optional<QByteArray> write(const QVariant &value);
};

} // namespace Platform
