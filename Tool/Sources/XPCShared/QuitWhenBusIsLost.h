#pragma once

#include <QDBusConnection>

// A service of the session bus serves nobody once the bus is gone (the session ended, the daemon
// died): the application then quits, and takes its children (the agent) with it, rather than run
// on where no caller can reach it. False when the bus refused the subscription.
bool quitWhenBusIsLost(QDBusConnection bus);
