/*
 * Passes this process's display variables to the session bus, which gives them to the services it
 * starts from then on. displayEnvironment() gathers the variables, and handDisplayToBus() sends
 * them in one call and turns the reply into true or false, logging each failure.
 */
#include "DisplayHandOver.h"

#include <Logger/Logger.h>

#include <QCoro/QCoroDBusPendingCall>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QMap>

namespace {

// The display variables of this process that are set and not empty.
QMap<QString, QString> displayEnvironment()
{
    QMap<QString, QString> found;
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY"}) {
        // An empty value would not clear the bus's own: it would hand over a display that is none.
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty())
            found.insert(QString::fromLatin1(name), value);
    }
    return found;
}

} // namespace

QCoro::Task<bool> handDisplayToBus(QDBusConnection bus)
{
    const QMap<QString, QString> environment = displayEnvironment();
    // With nothing to hand over the result is success, even without a session bus.
    if (environment.isEmpty())
        co_return true;
    const Logger &logger = Logger::client();
    if (!bus.isConnected()) {
        logger.error(QStringLiteral("The display is not handed to the services: no session bus"));
        co_return false;
    }
    // Qt cannot marshal this map type until it is registered, so this must come before the call is
    // sent; repeating it on later calls does no harm.
    qDBusRegisterMetaType<QMap<QString, QString>>();
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("UpdateActivationEnvironment"));
    call.setArguments({QVariant::fromValue(environment)});
    const QDBusPendingCall pending = bus.asyncCall(call);
    const QDBusMessage reply = co_await pending;
    // An error from the bus also arrives as a message, so the type tells it from a real reply.
    if (reply.type() != QDBusMessage::ReplyMessage) {
        logger.error(QStringLiteral("The display is not handed to the services: the bus refused: ") + reply.errorMessage());
        co_return false;
    }
    co_return true;
}
