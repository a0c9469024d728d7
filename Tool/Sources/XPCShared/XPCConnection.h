#pragma once

#include "XPCConnectionOptions.h"
#include "XPCMessage.h"
#include "XPCProtocol.h"

#include <QCoro/QCoroTask>
#include <QDBusMessage>
#include <QFuture>
#include <QHash>
#include <QPointer>
#include <QPromise>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QDBusServiceWatcher;

// A connection to one peer on the bus: a well-known name (started by the bus on demand, its owner
// may change) or a unique name (gone for good when its process leaves the bus). Before the first
// call the owner is looked up, started when needed, and accepted only when it runs under the
// expected user; calls then go to that owner. Losing the owner of a well-known name interrupts
// the connection (the next call looks the owner up again); losing a unique name, or failing the
// look-up, invalidates it. Lives on the thread of the event loop that made it.
class XPCConnection : public std::enable_shared_from_this<XPCConnection>
{
public:
    enum class PeerKind { wellKnownName, uniqueName };

    struct Events
    {
        std::function<void()> interrupted;
        std::function<void()> invalidated;
    };

    using ReplyHandler = std::function<void(const QDBusMessage &reply)>;
    using FailureHandler = std::function<void(std::exception_ptr error)>;

    static std::shared_ptr<XPCConnection> open(QString name, PeerKind kind, const XPCProtocol &protocol,
                                               const XPCConnectionOptions &options, Events events);
    ~XPCConnection();
    XPCConnection(const XPCConnection &) = delete;
    XPCConnection &operator=(const XPCConnection &) = delete;

    // The owner calls go to, once accepted; throws XPCConnectionError when it cannot be found or
    // is refused, and for ever after on this connection.
    QCoro::Task<QString> verifiedPeer();

    // Sends the call to the peer; onReply gets the reply or the bus's error reply. A call still
    // waiting when the connection is closed gets onClosed instead, from the event loop.
    void send(const QString &peer, const XPCMessage &message, ReplyHandler onReply, FailureHandler onClosed);

    // Closes without a word: no event is reported any more, and the calls in flight end with
    // XPCConnectionError (invalidatedName).
    void close();

private:
    XPCConnection(QString name, PeerKind kind, const XPCProtocol &protocol, const XPCConnectionOptions &options, Events events);

    void watchOwner();
    void ownerChanged(const QString &oldOwner, const QString &newOwner);
    static QCoro::Task<void> verify(std::weak_ptr<XPCConnection> connection, QPromise<QString> promise);

    const QString name_;
    const PeerKind kind_;
    const XPCProtocol &protocol_;
    const XPCConnectionOptions options_;
    Events events_;
    bool closed_ = false;
    QString peer_;
    // The look-up under way or done, which every call waits for.
    std::optional<QFuture<QString>> verification_;
    QPointer<QDBusServiceWatcher> watcher_;
    quint64 nextCallId_ = 0;
    QHash<quint64, FailureHandler> callsInFlight_;
};
