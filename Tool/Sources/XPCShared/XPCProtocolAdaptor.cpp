/*
 * Stands between the bus library and a handler. It gives out the protocol's interface on
 * introspection, checks each incoming call against the protocol, and hands matching ones on; the
 * handler then owes the reply.
 */
#include "XPCProtocolAdaptor.h"

XPCProtocolAdaptor::XPCProtocolAdaptor(const XPCProtocol &protocol, Handler handler) : protocol_(protocol), handler_(std::move(handler))
{
}

bool XPCProtocolAdaptor::registerOn(QDBusConnection connection)
{
    // SingleNode covers this path alone, not the paths below it.
    return connection.registerVirtualObject(protocol_.objectPath(), this, QDBusConnection::SingleNode);
}

QString XPCProtocolAdaptor::introspect(const QString &) const
{
    return protocol_.interfaceXml();
}

bool XPCProtocolAdaptor::handleMessage(const QDBusMessage &message, const QDBusConnection &connection)
{
    // Calls of the standard interfaces (introspection, properties) are left to the bus library.
    if (!message.interface().isEmpty() && message.interface() != protocol_.interfaceName())
        return false;
    // Calls that name no interface get here too, as D-Bus lets callers leave it out.
    const XPCProtocol::Method *method = protocol_.method(message.member());
    if (!method || method->inputSignature() != message.signature()) {
        connection.send(message.createErrorReply(QDBusError::UnknownMethod,
                                                 QStringLiteral("No method %1 with signature \"%2\" in %3")
                                                     .arg(message.member(), message.signature(), protocol_.interfaceName())));
        // True tells the library that the call is dealt with, so it sends no error of its own.
        return true;
    }
    handler_(*method, message, connection);
    return true;
}
