#pragma once

#include <QCoro/QCoroTask>
#include <QDBusConnection>

// Hands this process's display to the programs the session bus starts: DISPLAY, WAYLAND_DISPLAY
// and XAUTHORITY, those that are set and not empty, through the bus's
// org.freedesktop.DBus.UpdateActivationEnvironment, as desktop sessions do. A user bus started
// before the display has none of them; the bridge it starts, and the extension service the
// bridge starts, would then draw the update window where nobody sees it.
//
// Awaits the bus's answer: true when the bus took them (or there was nothing to hand over),
// false, logged, when there is no bus or it refused.
QCoro::Task<bool> handDisplayToBus(QDBusConnection bus);
