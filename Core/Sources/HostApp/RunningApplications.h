#pragma once

#include <QDBusConnection>
#include <QString>

#include <QCoro/QCoroTask>

// The running applications of this session: on Linux an application runs while a process owns
// the name equal to its bundle identifier on the session bus.
class RunningApplications
{
public:
    RunningApplications() = delete;

    // Asked on the given connection to the session bus; false also when the bus cannot be asked.
    static QCoro::Task<bool> isRunning(QString bundleIdentifier, QDBusConnection bus);
};
