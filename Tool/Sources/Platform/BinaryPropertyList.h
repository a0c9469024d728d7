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
    // Whether the text comes back as it went in: it holds no NUL (libplist's text ends there) and
    // no unpaired surrogate (which UTF-8 cannot hold).
    static bool carries(const QString &text);
    // Nothing when the bytes are no binary property list or hold a value with no QVariant form
    // (a keyed archiver's object reference).
    static std::optional<QVariant> read(const QByteArray &bytes);
    // Nothing when the value (or one nested in it) has no property-list form.
    static std::optional<QByteArray> write(const QVariant &value);
};

} // namespace Platform
