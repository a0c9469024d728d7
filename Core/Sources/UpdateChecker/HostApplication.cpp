#include "HostApplication.h"

#include <QCoro/QCoroDBusPendingCall>
#include <QCoro/QCoroSignal>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServiceWatcher>

#include <optional>
#include <stdexcept>

#include <unistd.h>

namespace {

QDBusMessage busCall(const QString &method, const QString &name)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                                       QStringLiteral("org.freedesktop.DBus"), method);
    call << name;
    return call;
}

[[noreturn]] void refuse(const QString &reason)
{
    throw std::runtime_error(reason.toStdString());
}

QCoro::Task<QDBusMessage> ask(QDBusConnection bus, QDBusMessage call)
{
    const QDBusMessage reply = co_await bus.asyncCall(call);
    if (reply.type() == QDBusMessage::ErrorMessage)
        refuse(reply.errorName() + QStringLiteral(": ") + reply.errorMessage());
    co_return reply;
}

} // namespace

QCoro::Task<void> HostApplication::quit(QDBusConnection bus, QString busName, std::chrono::milliseconds exitTimeout)
{
    if (!bus.isConnected())
        co_return;
    const QDBusMessage owned = co_await ask(bus, busCall(QStringLiteral("NameHasOwner"), busName));
    if (!owned.arguments().value(0).toBool())
        co_return;
    // Only a host of this user is asked; another user's process holding the name is no host of ours.
    const QDBusMessage user = co_await ask(bus, busCall(QStringLiteral("GetConnectionUnixUser"), busName));
    const uint owner = user.arguments().value(0).toUInt();
    if (owner != uint(::getuid()))
        refuse(QStringLiteral("the name %1 is owned by user %2").arg(busName).arg(owner));

    // Watched before the call, so that a host quicker than our next turn is not missed.
    QDBusServiceWatcher watcher(busName, bus, QDBusServiceWatcher::WatchForUnregistration);
    bool gone = false;
    QObject::connect(&watcher, &QDBusServiceWatcher::serviceUnregistered, &watcher, [&gone] { gone = true; });
    const QDBusMessage quitCall = QDBusMessage::createMethodCall(busName, QStringLiteral("/Application"),
                                                                 busName + QStringLiteral(".Application"), QStringLiteral("Quit"));
    co_await ask(bus, quitCall);
    if (gone)
        co_return;
    const std::optional<QString> unregistered = co_await qCoro(&watcher, &QDBusServiceWatcher::serviceUnregistered, exitTimeout);
    if (!unregistered)
        refuse(QStringLiteral("the host still runs after it was asked to quit"));
}
