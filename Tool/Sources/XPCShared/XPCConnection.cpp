/*
 * Sends method calls to one bus peer whose user id was checked first. A caller awaits
 * verifiedPeer() for the owner and passes it to send(). The first such wait starts verify() as a
 * detached look-up, which later callers share through `verification_`, and an accepted owner lands
 * in `peer_`. ownerChanged() clears both when a well-known name loses that owner, so the next call
 * looks again. `callsInFlight_` holds the failure handlers of unanswered calls for close() to run.
 */
#include "XPCConnection.h"

#include "BusDaemonCall.h"
#include "XPCConnectionError.h"

#include <Utils/DetachedTask.h>

#include <QCoreApplication>
#include <QCoro/QCoroDBus>
#include <QCoro/QCoroFuture>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>

namespace {

void throwOnError(const QDBusMessage &reply)
{
    if (reply.type() == QDBusMessage::ErrorMessage)
        throw XPCConnectionError(reply.errorName(), reply.errorMessage());
}

// The owner of the name once it runs under the expected user. A well-known name without an owner
// is started by the bus from its activation file, as launchd starts a launch agent.
QCoro::Task<QString> acceptedOwner(QDBusConnection bus, QString name, XPCConnection::PeerKind kind, uint expectedUser)
{
    QString owner = name;
    // Built beforehand: GCC 12 refuses a braced list inside a co_await expression.
    const QVariantList nameArgument{name};
    if (kind == XPCConnection::PeerKind::wellKnownName) {
        QDBusMessage reply = co_await busDaemonCall(bus, QStringLiteral("GetNameOwner"), nameArgument);
        if (reply.type() == QDBusMessage::ErrorMessage && reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")) {
            // The `0u` keeps the flags argument unsigned, as the bus's signature for this method
            // demands; a plain 0 would travel as a signed integer.
            const QVariantList startArguments{name, 0u};
            throwOnError(co_await busDaemonCall(bus, QStringLiteral("StartServiceByName"), startArguments));
            // The reply to the start request carries a result code, not the owner, so the owner is
            // asked for again.
            reply = co_await busDaemonCall(bus, QStringLiteral("GetNameOwner"), nameArgument);
        }
        throwOnError(reply);
        owner = reply.arguments().value(0).toString();
    }
    // The question is about the unique name, not the well-known one: the process that is checked
    // is then the one the calls go to, even if the well-known name changes hands meanwhile.
    const QVariantList ownerArgument{owner};
    const QDBusMessage user = co_await busDaemonCall(bus, QStringLiteral("GetConnectionUnixUser"), ownerArgument);
    throwOnError(user);
    const uint userId = user.arguments().value(0).toUInt();
    if (userId != expectedUser)
        throw XPCConnectionError(XPCConnectionError::refusedPeerName,
                                 QStringLiteral("%1 runs under the user id %2, not %3, and is refused.").arg(name).arg(userId).arg(expectedUser));
    co_return owner;
}

XPCConnectionError closedError()
{
    return XPCConnectionError(XPCConnectionError::invalidatedName, QStringLiteral("The connection was invalidated."));
}

} // namespace

std::shared_ptr<XPCConnection> XPCConnection::open(QString name, PeerKind kind, const XPCProtocol &protocol,
                                                   const XPCConnectionOptions &options, Events events)
{
    std::shared_ptr<XPCConnection> connection(new XPCConnection(std::move(name), kind, protocol, options, std::move(events)));
    // This cannot move into the constructor, because weak_from_this() gives an empty pointer until
    // a shared_ptr owns the object.
    connection->watchOwner();
    return connection;
}

XPCConnection::XPCConnection(QString name, PeerKind kind, const XPCProtocol &protocol, const XPCConnectionOptions &options, Events events)
    : name_(std::move(name)), kind_(kind), protocol_(protocol), options_(options), events_(std::move(events))
{
}

XPCConnection::~XPCConnection()
{
    close();
}

void XPCConnection::watchOwner()
{
    // Watching starts before the look-up, so an owner that leaves after it was found is heard of.
    watcher_ = new QDBusServiceWatcher(name_, options_.bus, QDBusServiceWatcher::WatchForOwnerChange);
    QObject::connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged,
                     [weak = weak_from_this()](const QString &, const QString &oldOwner, const QString &newOwner) {
                         if (const auto self = weak.lock())
                             self->ownerChanged(oldOwner, newOwner);
                     });
}

void XPCConnection::ownerChanged(const QString &oldOwner, const QString &newOwner)
{
    if (closed_)
        return;
    // The bus does not hand a unique name to another process, so an empty new owner means that the
    // peer is gone for good.
    if (kind_ == PeerKind::uniqueName) {
        if (newOwner.isEmpty() && events_.invalidated)
            events_.invalidated();
        return;
    }
    // Only the loss of the accepted owner counts. With `peer_` at ":1.5", a change from ":1.5" to
    // "" or to ":1.9" interrupts; a change from "" to ":1.5" while the service is being started
    // does not.
    if (peer_.isEmpty() || oldOwner != peer_)
        return;
    // Both must go, and before the event: with the old future left in place, the next call would
    // get the owner that has just left.
    peer_.clear();
    verification_.reset();
    if (events_.interrupted)
        events_.interrupted();
}

QCoro::Task<QString> XPCConnection::verifiedPeer()
{
    if (!peer_.isEmpty()) {
        // A local: GCC 12 would move the member out when co_return names it.
        const QString peer = peer_;
        co_return peer;
    }
    if (closed_)
        throw closedError();
    // Callers that arrive during the look-up share its future, so the peer is started and checked
    // once. A failed future stays in place, which makes later calls fail with the same error.
    if (!verification_) {
        QPromise<QString> promise;
        verification_ = promise.future();
        promise.start();
        startDetached(verify(weak_from_this(), std::move(promise)));
    }
    // A copy, because ownerChanged() may reset the member, or the connection may go, while this
    // coroutine waits.
    const QFuture<QString> verification = *verification_;
    co_return co_await verification;
}

QCoro::Task<void> XPCConnection::verify(std::weak_ptr<XPCConnection> connection, QPromise<QString> promise)
{
    std::exception_ptr failure;
    QString owner;
    try {
        const auto self = connection.lock();
        if (!self)
            throw closedError();
        QCoro::Task<QString> lookUp = acceptedOwner(self->options_.bus, self->name_, self->kind_, self->options_.peerUserId);
        owner = co_await std::move(lookUp);
    } catch (...) {
        failure = std::current_exception();
    }
    // Locked again, since the first pointer ended with the try block and the connection may have
    // been closed during the look-up. In that case no event is reported and `peer_` stays unset,
    // but the waiting callers still get their result.
    const auto self = connection.lock();
    const bool reports = self && !self->closed_;
    if (failure) {
        promise.setException(failure);
        promise.finish();
        // A peer that cannot be found or is refused makes the connection invalid, as a launch
        // agent that is not installed does.
        if (reports && self->events_.invalidated)
            self->events_.invalidated();
        co_return;
    }
    // Set before the waiting callers are released, so that ownerChanged() already recognises this
    // owner when they send.
    if (reports)
        self->peer_ = owner;
    promise.addResult(owner);
    promise.finish();
}

void XPCConnection::send(const QString &peer, const XPCMessage &message, ReplyHandler onReply, FailureHandler onClosed)
{
    if (closed_) {
        // Queued rather than called here, so the caller's failure handler does not run in the
        // middle of its call to send().
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [onClosed] { onClosed(std::make_exception_ptr(closedError())); }, Qt::QueuedConnection);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(peer, protocol_.objectPath(), protocol_.interfaceName(), message.method);
    call.setArguments(message.arguments);
    const quint64 id = nextCallId_++;
    callsInFlight_.insert(id, std::move(onClosed));
    auto *watcher = new QDBusPendingCallWatcher(options_.bus.asyncCall(call, message.timeoutMs));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished,
                     [weak = weak_from_this(), id, onReply = std::move(onReply)](QDBusPendingCallWatcher *finished) {
                         finished->deleteLater();
                         // An answered call leaves the table, or a later close() would fail it as
                         // well.
                         if (const auto self = weak.lock())
                             self->callsInFlight_.remove(id);
                         onReply(finished->reply());
                     });
}

void XPCConnection::close()
{
    if (closed_)
        return;
    // Set first, so that the destructor's close() after an explicit one does nothing.
    closed_ = true;
    events_ = {};
    if (watcher_)
        watcher_->deleteLater();
    // The handlers are moved out and copied into the queued function, which therefore still works
    // when the destructor made this call and the connection is gone.
    const QHash<quint64, FailureHandler> calls = std::exchange(callsInFlight_, {});
    // Failed from the event loop: the caller that closes may be in the middle of its own work.
    if (!calls.isEmpty() && QCoreApplication::instance())
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [calls] {
                for (const FailureHandler &fail : calls)
                    fail(std::make_exception_ptr(closedError()));
            },
            Qt::QueuedConnection);
}

