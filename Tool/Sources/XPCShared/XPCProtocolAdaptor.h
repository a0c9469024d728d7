#pragma once

#include "XPCProtocol.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>

#include <functional>

// Serves a protocol at its object path: introspection gives the protocol's interface, and a call
// of one of its methods with the arguments the protocol declares goes to the handler, which
// answers it, now or later, with a reply or an error sent on the connection. Any other call of
// the interface is refused with the bus's UnknownMethod error.
class XPCProtocolAdaptor : public QDBusVirtualObject
{
public:
    using Handler = std::function<void(const XPCProtocol::Method &method, const QDBusMessage &call, const QDBusConnection &connection)>;

    XPCProtocolAdaptor(const XPCProtocol &protocol, Handler handler);

    // Registers the adaptor on the connection at the protocol's object path; false when the
    // path is taken.
    bool registerOn(QDBusConnection connection);

    QString introspect(const QString &path) const override;
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;

private:
    const XPCProtocol &protocol_;
    Handler handler_;
};
