#pragma once

#include <Platform/ProcessEndWatch.h>
#include <XPCShared/XPCConnectionOptions.h>
#include <XPCShared/XPCProtocol.h>

#include <QCoro/QCoroTask>
#include <QDBusMessage>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QStringList>
#include <QVariantList>

#include <chrono>
#include <optional>

class QDBusServiceWatcher;

struct CommunicationBridgeOptions
{
    // The extension service: started by this path with these arguments, no shell between.
    QString serviceProgram;
    QStringList serviceArguments;
    // The name the running extension service owns; a bridge started anew adopts its owner.
    QString serviceName;
    // How long a launch call waits for a started service to report its endpoint.
    std::chrono::milliseconds endpointWait = std::chrono::seconds(5);
    // How the started service's end is noticed; polling looks every poll interval.
    Platform::ProcessEndWatch::Method processWatch = Platform::ProcessEndWatch::Method::descriptor;
    std::chrono::milliseconds processPollInterval = Platform::ProcessEndWatch::defaultPollInterval;
    XPCConnectionOptions bus;
};

// The bridge's side of its protocol: starts the extension service when no live one is known,
// learns its endpoint (its unique bus name) from the service's own report, forgets it when the
// name leaves the bus, and hands it out. Lives on the event loop's thread.
class CommunicationBridge : public QObject
{
    Q_OBJECT

public:
    explicit CommunicationBridge(CommunicationBridgeOptions options);

    // Answers one call of the protocol with the reply's arguments.
    QCoro::Task<QVariantList> handle(const XPCProtocol::Method &method, QDBusMessage call);

    // One launch runs at a time; a call that comes meanwhile shares its outcome.
    QCoro::Task<std::optional<QString>> launchExtensionServiceIfNeeded();

Q_SIGNALS:
    // An endpoint was reported, or the started service ended or was given up.
    void serviceChanged();

private:
    static QCoro::Task<void> launch(QPointer<CommunicationBridge> bridge, QPromise<std::optional<QString>> outcome);
    QCoro::Task<std::optional<QString>> adoptOrStartService();
    // Accepts the report only from the process this bridge started, about itself.
    QCoro::Task<void> updateServiceEndpoint(QString caller, QString endpoint);
    QCoro::Task<std::optional<QString>> adoptRunningService();
    void setEndpoint(const QString &endpoint);
    bool startedServiceRuns() const { return startedProcess_.has_value(); }
    bool startService();
    // Forgets the started process when it ends.
    void watchStartedProcess(qint64 processId);

    CommunicationBridgeOptions options_;
    std::optional<QString> endpoint_;
    std::optional<QFuture<std::optional<QString>>> launch_;
    std::optional<qint64> startedProcess_;
    QPointer<Platform::ProcessEndWatch> startedProcessWatch_;
    QPointer<QDBusServiceWatcher> endpointWatcher_;
};
