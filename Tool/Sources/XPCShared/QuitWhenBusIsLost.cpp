#include "QuitWhenBusIsLost.h"

#include <QCoreApplication>

bool quitWhenBusIsLost(QDBusConnection bus)
{
    // The library's own signal for a connection that closed; it never travels on the bus.
    return bus.connect(QString(), QStringLiteral("/org/freedesktop/DBus/Local"), QStringLiteral("org.freedesktop.DBus.Local"),
                       QStringLiteral("Disconnected"), QCoreApplication::instance(), SLOT(quit()));
}
