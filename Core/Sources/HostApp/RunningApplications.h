#pragma once

#include <QString>

#include <QCoro/QCoroTask>

// The running applications of this session: on Linux an application runs while a process owns
// the session-bus name equal to its bundle identifier.
class RunningApplications
{
public:
    RunningApplications() = delete;

    // False also when the bus cannot be asked.
    static QCoro::Task<bool> isRunning(QString bundleIdentifier);
};
