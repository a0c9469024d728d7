/*
 * Reads reply arguments with a strict check of their types. Every reader goes through one lookup
 * that separates a missing argument from one of the wrong type; the readers then decide whether
 * missing means empty or is an error.
 */
#include "XPCReplyArguments.h"

#include "XPCConnectionError.h"

#include <QVariant>

namespace XPCReplyArguments {

namespace {

// The argument when it has the type; nothing when the reply has no such argument.
std::optional<QVariant> argument(const QDBusMessage &reply, int index, QMetaType::Type type, const char *typeName)
{
    const QVariantList arguments = reply.arguments();
    if (index >= arguments.size())
        return std::nullopt;
    const QVariant &value = arguments.at(index);
    // The type must match exactly and nothing is converted: a 32-bit integer fails where integer()
    // wants a 64-bit one, rather than being widened.
    if (value.metaType().id() != type)
        throw XPCConnectionError(XPCConnectionError::invalidReplyName,
                                 QStringLiteral("The reply's argument %1 is not %2.").arg(index).arg(QLatin1String(typeName)));
    return value;
}

QVariant required(const QDBusMessage &reply, int index, QMetaType::Type type, const char *typeName)
{
    const std::optional<QVariant> value = argument(reply, index, type, typeName);
    if (!value)
        throw XPCConnectionError(XPCConnectionError::invalidReplyName, QStringLiteral("The reply has no argument %1.").arg(index));
    return *value;
}

} // namespace

QString text(const QDBusMessage &reply, int index)
{
    return argument(reply, index, QMetaType::QString, "a text").value_or(QVariant()).toString();
}

std::optional<QString> optionalText(const QDBusMessage &reply, int index)
{
    // The flag decides, not the text: (true, "x") gives "x", (false, "x") gives none, and (true)
    // with nothing after it gives an empty text, not none.
    const std::optional<QVariant> present = argument(reply, index, QMetaType::Bool, "a flag");
    if (!present || !present->toBool())
        return std::nullopt;
    return text(reply, index + 1);
}

bool flag(const QDBusMessage &reply, int index)
{
    return required(reply, index, QMetaType::Bool, "a flag").toBool();
}

qint64 integer(const QDBusMessage &reply, int index)
{
    return required(reply, index, QMetaType::LongLong, "a 64-bit integer").toLongLong();
}

std::optional<QByteArray> data(const QDBusMessage &reply, int index)
{
    // A missing argument becomes an empty array here, so both cases end as none.
    const QByteArray bytes = argument(reply, index, QMetaType::QByteArray, "data").value_or(QVariant()).toByteArray();
    if (bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

} // namespace XPCReplyArguments
