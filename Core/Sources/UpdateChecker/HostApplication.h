#pragma once

#include <QCoro/QCoroTask>
#include <QDBusConnection>
#include <QString>

#include <chrono>

// The running host application, reached on the session bus under its bundle identifier.
class HostApplication
{
public:
    static constexpr std::chrono::milliseconds defaultExitTimeout = std::chrono::seconds(10);

    // Asks the host that owns the name on the bus to quit and waits until it has let the name go.
    // No owner (or no bus) means no host runs: done at once. Throws std::runtime_error with the
    // reason when the owner runs under another user, refuses or fails the call, or still holds
    // the name after the time-out.
    static QCoro::Task<void> quit(QDBusConnection bus, QString busName, std::chrono::milliseconds exitTimeout = defaultExitTimeout);

    HostApplication() = delete;
};
