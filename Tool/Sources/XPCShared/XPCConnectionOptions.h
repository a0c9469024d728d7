#pragma once

#include <QDBusConnection>

#include <unistd.h>

// The bus the XPC layer works on and the user its peers must run under: the session bus and
// this process's own user by default.
struct XPCConnectionOptions
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    uint peerUserId = ::getuid();
};
