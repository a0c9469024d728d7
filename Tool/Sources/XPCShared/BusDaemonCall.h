#pragma once

#include <QCoro/QCoroTask>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantList>

// One asynchronous call of the bus daemon's own interface (org.freedesktop.DBus): name owners,
// the user or process behind a connection, activation, reloading its configuration. The reply
// or the error reply comes back as it is.
QCoro::Task<QDBusMessage> busDaemonCall(QDBusConnection bus, QString method, QVariantList arguments = {});
