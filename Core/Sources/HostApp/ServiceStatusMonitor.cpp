/*
 * Polls the extension service and the editor extension and turns the answers into three flags that
 * signal only real changes. appear() awaits the set-up and then starts the timer, whose ticks go
 * through checks_ into checkServiceStatus(). Both coroutines can outlive the monitor, so after an
 * await they look at a QPointer before touching a member. disappear() is final, since stopped_ is
 * never reset.
 */
#include "ServiceStatusMonitor.h"

#include "EditorExtensionProbe.h"
#include "RunningApplications.h"

#include <Client/Client.h>
#include <Logger/Logger.h>
#include <Logger/ProductConfiguration.h>

#include <QPointer>

ServiceStatusMonitor::ServiceStatusMonitor(LaunchAgentSetup setupLaunchAgent, ToastFunction toast, std::unique_ptr<RepeatingTimer> timer,
                                           std::chrono::milliseconds interval, QObject *parent)
    : QObject(parent), setupLaunchAgent_(std::move(setupLaunchAgent)), toast_(std::move(toast)), timer_(std::move(timer)), interval_(interval)
{
}

QString ServiceStatusMonitor::extensionServiceIdentifier()
{
    return bundleIdentifier(QStringLiteral(".ExtensionService"));
}

QString ServiceStatusMonitor::editorExtensionIdentifier()
{
    return bundleIdentifier(QStringLiteral(".EditorExtension"));
}

QCoro::Task<void> ServiceStatusMonitor::appear()
{
    if (started_)
        co_return;
    // Set before the first suspension, so a second appear() during the set-up returns at once.
    started_ = true;
    QPointer<ServiceStatusMonitor> self(this);
    if (setupLaunchAgent_) {
        try {
            co_await setupLaunchAgent_();
        } catch (const std::exception &error) {
            if (self)
                reportFailure(toast_, QString::fromUtf8(error.what()));
        }
    }
    // The window may have gone during the set-up, and its disappear() would not stop a timer
    // started now. A failed set-up still gets here, so the checks run anyway.
    if (!self || stopped_)
        co_return;
    timer_->start(interval_, [this] { tick(); });
}

void ServiceStatusMonitor::disappear()
{
    stopped_ = true;
    timer_->stop();
}

void ServiceStatusMonitor::tick()
{
    if (!stopped_)
        checks_.start([this] { return checkServiceStatus(); });
}

QCoro::Task<void> ServiceStatusMonitor::checkServiceStatus()
{
    QPointer<ServiceStatusMonitor> self(this);
    bool running = false;
    std::optional<bool> access;
    try {
        const std::shared_ptr<XPCExtensionService> service = getService();
        // On the bus the client reaches the service on.
        running = co_await RunningApplications::isRunning(extensionServiceIdentifier(), service->bus());
        if (!self)
            co_return;
        access = co_await service->getXPCServiceAccessibilityPermission();
    } catch (const std::exception &error) {
        Logger::client().error(QString::fromUtf8(error.what()));
    }
    if (!self)
        co_return;
    // A service that owns its bus name but gave no permission answer, through an exception or an
    // empty result, counts as not running.
    running = running && access.has_value();
    setServiceIsStart(running);
    setServiceIsAccess(access.value_or(false));
    const bool enabled = co_await EditorExtensionProbe::isEnabled(editorExtensionIdentifier());
    if (!self)
        co_return;
    setExtensionIsAdd(enabled);
    // Emitted last, so a listener finds all three flags already updated by this check.
    if (running && !foundRunning_) {
        foundRunning_ = true;
        emit serviceFoundRunning();
    }
}

void ServiceStatusMonitor::setServiceIsStart(bool value)
{
    if (serviceIsStart_ != value) {
        serviceIsStart_ = value;
        emit serviceIsStartChanged();
    }
}

void ServiceStatusMonitor::setServiceIsAccess(bool value)
{
    if (serviceIsAccess_ != value) {
        serviceIsAccess_ = value;
        emit serviceIsAccessChanged();
    }
}

void ServiceStatusMonitor::setExtensionIsAdd(bool value)
{
    if (extensionIsAdd_ != value) {
        extensionIsAdd_ = value;
        emit extensionIsAddChanged();
    }
}
