#pragma once

#include "XPCConnectionOptions.h"
#include "XPCProtocol.h"
#include "XPCProtocolAdaptor.h"

#include <QCoro/QCoroTask>
#include <QDBusMessage>
#include <QSet>
#include <QVariantList>

#include <functional>
#include <memory>

// The serving side of a protocol: every call is first checked to come from a process of the
// admitted user (XPCConnectionOptions::peerUserId), else refused with the bus's AccessDenied;
// then its handler runs as a coroutine on the event loop's thread and the call is answered when
// it ends, so a call that waits long holds up no other. The handler's values are the reply's
// arguments in the protocol's types. What it throws is answered in this one place: an
// XPCReplyError as it is, an XPCBusError under its own name, anything else as the product's
// error in the listener's domain with the exception's text.
class XPCListener
{
public:
    using CallHandler = std::function<QCoro::Task<QVariantList>(const XPCProtocol::Method &method, QDBusMessage call)>;

    XPCListener(const XPCProtocol &protocol, QString errorDomain, CallHandler handler, XPCConnectionOptions options = {});
    XPCListener(const XPCListener &) = delete;
    XPCListener &operator=(const XPCListener &) = delete;

    // Serves the protocol's object path on the bus; false when the path is taken.
    bool listen();

private:
    struct State
    {
        CallHandler handler;
        QString errorDomain;
        XPCConnectionOptions options;
        // Callers found to run under the admitted user. A unique name is never given again
        // while the bus runs, so the answer stays true for as long as it is asked.
        QSet<QString> admittedCallers;
    };

    static QCoro::Task<void> answer(std::shared_ptr<State> state, const XPCProtocol::Method &method, QDBusMessage call, QDBusConnection connection);
    static QCoro::Task<bool> isAdmitted(State &state, QString caller);

    std::shared_ptr<State> state_;
    XPCProtocolAdaptor adaptor_;
};
