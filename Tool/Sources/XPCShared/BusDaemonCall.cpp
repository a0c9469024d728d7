/*
 * Addresses a method call to the bus daemon and awaits the pending reply, so the coroutine
 * suspends while the daemon answers instead of blocking its thread.
 */
#include "BusDaemonCall.h"

#include <QCoro/QCoroDBus>

QCoro::Task<QDBusMessage> busDaemonCall(QDBusConnection bus, QString method, QVariantList arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                                       QStringLiteral("org.freedesktop.DBus"), method);
    call.setArguments(arguments);
    const QDBusPendingCall pending = bus.asyncCall(call);
    co_return co_await pending;
}
