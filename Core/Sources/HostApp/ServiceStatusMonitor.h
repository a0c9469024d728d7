#pragma once

#include "RepeatingTimer.h"

#include "ToastFunction.h"

#include <Utils/OneRunAtATime.h>

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

// Keeps the window's three service flags current while the window is on screen: whether the
// extension service runs, whether it holds the accessibility permission, and whether the editor
// extension is enabled. On appearing it first sets up the bridge's launch agent, then checks at
// once and every interval until the window goes.
class ServiceStatusMonitor : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the window")
    Q_PROPERTY(bool serviceIsStart READ serviceIsStart NOTIFY serviceIsStartChanged)
    Q_PROPERTY(bool serviceIsAccess READ serviceIsAccess NOTIFY serviceIsAccessChanged)
    Q_PROPERTY(bool extensionIsAdd READ extensionIsAdd NOTIFY extensionIsAddChanged)

public:
    using LaunchAgentSetup = std::function<QCoro::Task<void>()>;

    static constexpr std::chrono::milliseconds defaultInterval{3000};

    // An empty set-up installs nothing. The toast function shows the set-up's failure.
    ServiceStatusMonitor(LaunchAgentSetup setupLaunchAgent, ToastFunction toast,
                         std::unique_ptr<RepeatingTimer> timer = std::make_unique<QtRepeatingTimer>(),
                         std::chrono::milliseconds interval = defaultInterval, QObject *parent = nullptr);

    bool serviceIsStart() const { return serviceIsStart_; }
    bool serviceIsAccess() const { return serviceIsAccess_; }
    bool extensionIsAdd() const { return extensionIsAdd_; }

    // The window came on screen: awaits the launch agent's set-up (a failure is one error toast),
    // then starts the checks. Checks start at most once per monitor.
    QCoro::Task<void> appear();
    // The window went: no check starts after this.
    void disappear();

    // One check of the three flags.
    QCoro::Task<void> checkServiceStatus();

    // The bundle identifiers and the extension identifier the checks look for.
    static QString extensionServiceIdentifier();
    static QString editorExtensionIdentifier();

signals:
    void serviceIsStartChanged();
    void serviceIsAccessChanged();
    void extensionIsAddChanged();
    // Once, after the first check that found the service running.
    void serviceFoundRunning();

private:
    // Starts a check; a tick that comes while the last one still runs is skipped, so an older
    // check never overwrites a newer result.
    void tick();
    void setServiceIsStart(bool value);
    void setServiceIsAccess(bool value);
    void setExtensionIsAdd(bool value);

    LaunchAgentSetup setupLaunchAgent_;
    ToastFunction toast_;
    std::unique_ptr<RepeatingTimer> timer_;
    std::chrono::milliseconds interval_;
    bool started_ = false;
    bool stopped_ = false;
    bool foundRunning_ = false;
    bool serviceIsStart_ = false;
    bool serviceIsAccess_ = false;
    bool extensionIsAdd_ = false;
    OneRunAtATime checks_;
};
