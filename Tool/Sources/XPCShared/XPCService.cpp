/*
 * Keeps one connection to a service and replaces it after an invalidation. An invalidation sets a
 * flag, which the next connection() call acts on by closing the old connection and building a new
 * one. Both kinds of event are also queued for the delegate. The event handlers hold the service
 * weakly, so it must be owned by a shared pointer, as create() ensures.
 */
#include "XPCService.h"

#include <QCoreApplication>
#include <QRegularExpression>

std::shared_ptr<XPCService> XPCService::create(Kind kind, const XPCProtocol &interface, const Logger &logger,
                                               std::weak_ptr<XPCServiceDelegate> delegate, XPCConnectionOptions options)
{
    return std::shared_ptr<XPCService>(new XPCService(std::move(kind), interface, logger, std::move(delegate), std::move(options)));
}

XPCService::XPCService(Kind kind, const XPCProtocol &interface, const Logger &logger, std::weak_ptr<XPCServiceDelegate> delegate,
                       XPCConnectionOptions options)
    : kind_(std::move(kind)), interface_(interface), logger_(logger), delegate_(std::move(delegate)), options_(std::move(options))
{
}

XPCService::~XPCService()
{
    // Weak pointers to this object no longer lock at this point, so an event raised while closing
    // would find no service to act on.
    dropConnection();
}

std::shared_ptr<XPCConnection> XPCService::connection()
{
    // Once per invalidation: the connection built here serves every later call, and the calls in
    // flight on it, until it is invalidated in its turn.
    if (isInvalidated_) {
        dropConnection();
        isInvalidated_ = false;
    }
    // A failed build leaves this null, so the next call tries again.
    if (!connection_)
        connection_ = buildConnection();
    return connection_;
}

std::shared_ptr<XPCConnection> XPCService::buildConnection()
{
    logger_.info(QStringLiteral("Rebuilding connection"));
    if (!options_.bus.isConnected())
        return nullptr;
    const bool isMachService = std::holds_alternative<MachService>(kind_);
    QString name = isMachService ? std::get<MachService>(kind_).identifier : std::get<Anonymous>(kind_).endpoint.uniqueName;
    // A dropped connection is closed and reports nothing, so every event comes from the current one.
    XPCConnection::Events events{[weak = weak_from_this()] {
                                     if (const auto self = weak.lock()) {
                                         // An interruption leaves the flag alone, so the same
                                         // connection stays in use.
                                         self->logger_.info(QStringLiteral("XPCService interrupted"));
                                         self->notifyDelegate(&XPCServiceDelegate::connectionDidInterrupt);
                                     }
                                 },
                                 [weak = weak_from_this()] {
                                     if (const auto self = weak.lock()) {
                                         self->logger_.info(QStringLiteral("XPCService Invalidated"));
                                         // The connection is only marked here, not closed inside
                                         // its own event; connection() drops it when next asked.
                                         self->isInvalidated_ = true;
                                         self->notifyDelegate(&XPCServiceDelegate::connectionDidInvalidate);
                                     }
                                 }};
    return XPCConnection::open(std::move(name), isMachService ? XPCConnection::PeerKind::wellKnownName : XPCConnection::PeerKind::uniqueName,
                               interface_, options_, std::move(events));
}

void XPCService::dropConnection()
{
    // The member is emptied before close() runs, so a second call finds nothing to close.
    if (const auto dropped = std::exchange(connection_, nullptr))
        dropped->close();
}

void XPCService::notifyDelegate(void (XPCServiceDelegate::*notice)(const XPCService &))
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [weak = weak_from_this(), notice] {
            // The service may be destroyed before the queued notice runs, and the notice is then
            // dropped.
            const auto self = weak.lock();
            if (!self)
                return;
            // The delegate is looked up on delivery, so one set after the event was queued
            // receives it.
            if (const auto delegate = self->delegate_.lock())
                (delegate.get()->*notice)(*self);
        },
        Qt::QueuedConnection);
}

QCoro::Task<bool> testXPCListenerEndpoint(XPCListenerEndpoint endpoint, XPCConnectionOptions options)
{
    // A unique name as the bus gives it: a colon, then two or more dot-separated elements.
    static const QRegularExpression uniqueName(QStringLiteral(R"(^:[A-Za-z0-9_-]+(\.[A-Za-z0-9_-]+)+$)"));
    // 255 is the longest bus name D-Bus allows. ":1.42" passes, while ":1" fails for want of a
    // second element and "a.b" for want of the colon.
    co_return options.bus.isConnected() && endpoint.uniqueName.size() <= 255 && uniqueName.match(endpoint.uniqueName).hasMatch();
}
