/*
 * Finds or starts the extension service and hands out its unique bus name. A launch call returns
 * the known endpoint, joins the launch under way, or begins one that first tries to adopt the
 * owner of the service name and otherwise starts the program and waits for its report. That report
 * arrives as a separate call, has its caller checked and ends in setEndpoint. serviceChanged wakes
 * the waiting launch, which then looks at endpoint_ and startedProcess_ again.
 */
#include "CommunicationBridge.h"

#include <Logger/Logger.h>
#include <Utils/DetachedTask.h>
#include <XPCShared/BusDaemonCall.h>
#include <XPCShared/XPCBusError.h>

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>
#include <QDBusServiceWatcher>
#include <QDeadlineTimer>
#include <QProcess>
#include <QTimer>

CommunicationBridge::CommunicationBridge(CommunicationBridgeOptions options) : options_(std::move(options))
{
}

QCoro::Task<QVariantList> CommunicationBridge::handle(const XPCProtocol::Method &method, QDBusMessage call)
{
    if (method.name == QLatin1String("launchExtensionServiceIfNeededWithReply")) {
        const std::optional<QString> endpoint = co_await launchExtensionServiceIfNeeded();
        // The reply has two values in either case: without an endpoint they are false and an empty
        // string.
        co_return QVariantList{endpoint.has_value(), endpoint.value_or(QString())};
    }
    if (method.name == QLatin1String("updateServiceEndpointWithEndpoint")) {
        // The caller is the sender's name as the bus gives it, not an argument of the message. A
        // refused report leaves here as an exception.
        co_await updateServiceEndpoint(call.service(), call.arguments().value(0).toString());
        co_return QVariantList{};
    }
    // quitWithReply: the reply goes out before the loop ends.
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    co_return QVariantList{};
}

QCoro::Task<std::optional<QString>> CommunicationBridge::launchExtensionServiceIfNeeded()
{
    // Copies: GCC 12 moves a data member that co_return names out of its object.
    if (const std::optional<QString> known = endpoint_)
        co_return known;
    // Two callers that both found no service would otherwise both start one; the later start
    // would disown the earlier, whose report is then refused.
    if (launch_) {
        // A copy, since launch() clears launch_ before it finishes the outcome, while this call is
        // still suspended.
        const QFuture<std::optional<QString>> running = *launch_;
        co_return co_await running;
    }
    QPromise<std::optional<QString>> outcome;
    outcome.start();
    // Taken before the launch runs: when the bus's answers are already in, the launch ends, and
    // forgets launch_, before startDetached returns.
    const QFuture<std::optional<QString>> running = outcome.future();
    launch_ = running;
    startDetached(launch(this, std::move(outcome)));
    co_return co_await running;
}

QCoro::Task<void> CommunicationBridge::launch(QPointer<CommunicationBridge> bridge, QPromise<std::optional<QString>> outcome)
{
    std::optional<QString> endpoint;
    std::exception_ptr failure;
    try {
        endpoint = co_await bridge->adoptOrStartService();
    } catch (...) {
        failure = std::current_exception();
    }
    // Cleared before the outcome is finished, so that a caller who resumes and asks again does not
    // join a launch that is over. The bridge may have been destroyed during the wait.
    if (bridge)
        bridge->launch_.reset();
    if (failure)
        outcome.setException(failure);
    else
        outcome.addResult(endpoint);
    outcome.finish();
}

QCoro::Task<std::optional<QString>> CommunicationBridge::adoptOrStartService()
{
    // A process that was started but has not reported yet is waited for again, not doubled: when a
    // first wait of 5 s has run out, the next call goes straight to the loop below.
    if (!startedServiceRuns()) {
        if (const std::optional<QString> running = co_await adoptRunningService())
            co_return running;
        if (!startService())
            co_return std::nullopt;
    }
    QPointer<CommunicationBridge> self(this);
    const QDeadlineTimer deadline(options_.endpointWait);
    // The deadline covers all rounds together: woken after 2 s of 5 without an endpoint, the loop
    // waits at most 3 s more. The floor of 1 ms keeps the timeout positive when the time runs out
    // between the check and the wait.
    while (self && !self->endpoint_ && self->startedServiceRuns() && !deadline.hasExpired())
        co_await qCoro(self.data(), &CommunicationBridge::serviceChanged, std::chrono::milliseconds(std::max<qint64>(deadline.remainingTime(), 1)));
    co_return self ? self->endpoint_ : std::nullopt;
}

QCoro::Task<std::optional<QString>> CommunicationBridge::adoptRunningService()
{
    const QVariantList nameArgument{options_.serviceName};
    const QDBusMessage owner = co_await busDaemonCall(options_.bus.bus, QStringLiteral("GetNameOwner"), nameArgument);
    if (owner.type() != QDBusMessage::ReplyMessage)
        co_return std::nullopt;
    // The user is looked up by the unique name, so both answers concern the same connection even
    // if the service name changes hands in between.
    const QString uniqueName = owner.arguments().value(0).toString();
    const QVariantList ownerArgument{uniqueName};
    const QDBusMessage user = co_await busDaemonCall(options_.bus.bus, QStringLiteral("GetConnectionUnixUser"), ownerArgument);
    // An owner running as another user is not adopted; the launch goes on to start its own
    // service.
    if (user.type() != QDBusMessage::ReplyMessage || user.arguments().value(0).toUInt() != options_.bus.peerUserId)
        co_return std::nullopt;
    if (!endpoint_)
        setEndpoint(uniqueName);
    const std::optional<QString> adopted = endpoint_;
    co_return adopted;
}

bool CommunicationBridge::startService()
{
    qint64 processId = 0;
    // Detached: the service outlives a bridge that quits or is restarted, and a new bridge adopts it.
    if (!QProcess::startDetached(options_.serviceProgram, options_.serviceArguments, QString(), &processId)) {
        Logger::communicationBridge().error(QStringLiteral("The extension service could not be started: %1").arg(options_.serviceProgram));
        return false;
    }
    watchStartedProcess(processId);
    return true;
}

void CommunicationBridge::watchStartedProcess(qint64 processId)
{
    startedProcess_ = processId;
    if (startedProcessWatch_)
        startedProcessWatch_->deleteLater();
    auto *watch = new Platform::ProcessEndWatch(processId, options_.processWatch, options_.processPollInterval, this);
    connect(watch, &Platform::ProcessEndWatch::ended, this, [this, watch] {
        watch->deleteLater();
        // A replaced watch can still signal until its deferred deletion; it must not clear the id
        // of the newer process.
        if (startedProcessWatch_ != watch)
            return;
        startedProcess_.reset();
        // Wakes a waiting launch, which would otherwise sit out its deadline for a process that
        // has ended.
        Q_EMIT serviceChanged();
    });
    startedProcessWatch_ = watch;
}

QCoro::Task<void> CommunicationBridge::updateServiceEndpoint(QString caller, QString endpoint)
{
    const QVariantList callerArgument{caller};
    const QDBusMessage process = co_await busDaemonCall(options_.bus.bus, QStringLiteral("GetConnectionUnixProcessID"), callerArgument);
    // startedProcess_ is read after the answer has come, so a process seen to end meanwhile no
    // longer counts. Adopting a service does not set it, so a report from an adopted one is
    // refused too.
    const bool fromStartedService = process.type() == QDBusMessage::ReplyMessage && startedProcess_
                                    && qint64(process.arguments().value(0).toUInt()) == *startedProcess_;
    // The right process must also name itself: a caller :1.7 may report :1.7 but not :1.8.
    if (!fromStartedService || endpoint != caller)
        throw XPCBusError(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
                          QStringLiteral("Only the extension service this bridge started reports its own endpoint."));
    setEndpoint(endpoint);
}

void CommunicationBridge::setEndpoint(const QString &endpoint)
{
    if (endpointWatcher_)
        endpointWatcher_->deleteLater();
    // Set before the signal at the end, because the woken launch checks endpoint_ at once.
    endpoint_ = endpoint;
    endpointWatcher_ = new QDBusServiceWatcher(endpoint, options_.bus.bus, QDBusServiceWatcher::WatchForUnregistration, this);
    connect(endpointWatcher_, &QDBusServiceWatcher::serviceUnregistered, this, [this](const QString &gone) {
        // A replaced watcher may still report its old name, which must not clear the newer
        // endpoint.
        if (endpoint_ != gone)
            return;
        endpoint_.reset();
        endpointWatcher_->deleteLater();
        // The service behind the endpoint has gone, whether or not its process's end has been
        // seen yet: the next launch starts another instead of waiting for this one.
        startedProcess_.reset();
        if (startedProcessWatch_)
            startedProcessWatch_->deleteLater();
        Q_EMIT serviceChanged();
    });
    Q_EMIT serviceChanged();
}
