/*
 * Carries an error across the bus and back: replyTo() packs domain, code and description into an
 * error reply, and fromReply() unpacks them. The two must agree on the order of the arguments.
 */
#include "XPCReplyError.h"

#include "XPCConnectionError.h"

XPCReplyError::XPCReplyError(QString domain, qint64 code, const QString &description)
    : std::runtime_error(description.toStdString()), domain_(std::move(domain)), code_(code)
{
}

std::exception_ptr XPCReplyError::fromReply(const QDBusMessage &reply)
{
    if (reply.errorName() != errorName)
        return std::make_exception_ptr(XPCConnectionError(reply.errorName(), reply.errorMessage()));
    // Argument 0 is the description, so the domain is at 1 and the code at 2. If they are missing
    // they read as empty text and 0.
    const QVariantList arguments = reply.arguments();
    return std::make_exception_ptr(XPCReplyError(arguments.value(1).toString(), arguments.value(2).toLongLong(), reply.errorMessage()));
}

QDBusMessage XPCReplyError::replyTo(const QDBusMessage &call) const
{
    // The description goes first, as the bus's own errors carry their text.
    QDBusMessage reply = call.createErrorReply(errorName, description());
    reply.setArguments({domain_, QVariant::fromValue(code_)});
    return reply;
}
