/*
 * Answers a "Quit" call on the bus by first finding out which user sent it. registerOnBus() makes
 * the object reachable, handleMessage() filters the call and asks the bus daemon for the sender's
 * user id, and the answer, arriving later in the event loop, leads either to an error reply or to
 * a reply followed by quit_().
 */
#include "ApplicationQuitService.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QTimer>

#include <unistd.h>

ApplicationQuitService::ApplicationQuitService(QString bundleIdentifier, std::function<void()> quit, QDBusConnection bus, uint allowedUser,
                                               QObject *parent)
    : QDBusVirtualObject(parent), bundleIdentifier_(std::move(bundleIdentifier)), quit_(std::move(quit)), bus_(std::move(bus)), allowedUser_(allowedUser)
{
}

ApplicationQuitService::~ApplicationQuitService()
{
    if (registered_) {
        bus_.unregisterService(bundleIdentifier_);
        bus_.unregisterObject(QString::fromLatin1(objectPath));
    }
}

uint ApplicationQuitService::currentUser()
{
    return ::getuid();
}

bool ApplicationQuitService::registerOnBus()
{
    // The object comes before the name, so whoever sees the name on the bus finds the object
    // already served.
    if (!bus_.registerVirtualObject(QString::fromLatin1(objectPath), this))
        return false;
    // Set before the name is requested, so the destructor withdraws the object even when the name
    // was refused.
    registered_ = true;
    return bus_.registerService(bundleIdentifier_);
}

QString ApplicationQuitService::interfaceName() const
{
    return bundleIdentifier_ + QStringLiteral(".Application");
}

QString ApplicationQuitService::introspect(const QString &) const
{
    return QStringLiteral("<interface name=\"%1\"><method name=\"Quit\"/></interface>").arg(interfaceName());
}

bool ApplicationQuitService::handleMessage(const QDBusMessage &message, const QDBusConnection &connection)
{
    // D-Bus lets a caller leave out the interface, so an empty one is accepted; a wrong one, or
    // any argument, leaves the call unhandled.
    if (message.type() != QDBusMessage::MethodCallMessage || message.member() != QLatin1String("Quit") || !message.signature().isEmpty()
        || (!message.interface().isEmpty() && message.interface() != interfaceName()))
        return false;
    // Keeps Qt from replying by itself when this method returns, since the verdict is not known
    // yet.
    message.setDelayedReply(true);
    QDBusMessage askUser = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                                          QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixUser"));
    // For a received message service() is the sender's bus name, and the user id comes from the
    // bus daemon rather than from the caller.
    askUser.setArguments({message.service()});
    auto *watcher = new QDBusPendingCallWatcher(connection.asyncCall(askUser), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, message, connection] {
        watcher->deleteLater();
        const QDBusPendingReply<uint> user = *watcher;
        // A failed lookup, for instance because the caller has already left the bus, counts as a
        // refusal.
        if (user.isError() || user.value() != allowedUser_) {
            QDBusConnection(connection).send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
                                                                      QStringLiteral("Only the host's own user may quit it.")));
            return;
        }
        QDBusConnection(connection).send(message.createReply());
        // After the reply has been handed to the bus.
        QTimer::singleShot(0, this, [this] { quit_(); });
    });
    return true;
}
