#include "ProductBundle.h"

#include <LaunchAgentManager/LaunchAgentManager.h>
#include <Logger/Logger.h>
#include <Platform/UserDirectories.h>
#include <XPCShared/XPCCommunicationBridge.h>
#include <XPCShared/XPCExtensionService.h>


namespace {

using namespace TestSupport;

// A session bus of the test's own that starts services from the activation files in the test's
// data folder, where our launchctl writes them. The installer's launchctl reaches it through
// DBUS_SESSION_BUS_ADDRESS, which points at it while the bus lives.
class ActivationBus
{
public:
    ActivationBus() : previousAddress_(qgetenv("DBUS_SESSION_BUS_ADDRESS"))
    {
        const QString config = folder_.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        const QString services = QDir(Platform::dataHome()).filePath(QStringLiteral("dbus-1/services"));
        QDir().mkpath(services);
        const QByteArray text = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>)" + address().toUtf8() + R"(</listen>
  <auth>EXTERNAL</auth>
  <servicedir>)" + services.toUtf8() + R"(</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
        if (!file.open(QIODevice::WriteOnly) || file.write(text) < 0)
            ADD_FAILURE() << "cannot write the bus configuration";
        file.close();
        // The services it starts get its environment: the test's folders, and the bus itself.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address());
        daemon_.setProcessEnvironment(environment);
        daemon_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        daemon_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--nofork"), QStringLiteral("--print-address=1"), QStringLiteral("--config-file=") + config});
        QByteArray line;
        waitUntil([&] {
            line += daemon_.readAllStandardOutput();
            return line.endsWith('\n') || daemon_.state() == QProcess::NotRunning;
        });
        qputenv("DBUS_SESSION_BUS_ADDRESS", address().toUtf8());
    }
    ~ActivationBus()
    {
        QDBusConnection::disconnectFromBus(connectionName_);
        qputenv("DBUS_SESSION_BUS_ADDRESS", previousAddress_);
        daemon_.kill();
        daemon_.waitForFinished();
    }

    QString address() const { return QStringLiteral("unix:path=") + folder_.filePath(QStringLiteral("bus")); }
    QDBusConnection connection() const { return QDBusConnection::connectToBus(address(), connectionName_); }

private:
    QByteArray previousAddress_;
    QTemporaryDir folder_;
    QProcess daemon_;
    QString connectionName_ = QStringLiteral("activation-bus-") + QUuid::createUuid().toString(QUuid::Id128);
};

// The whole road: the installer registers the bridge, a call of the bridge's name starts it, the
// bridge starts the extension service and hands out its unique name; a killed service is replaced
// on the next call, and a killed bridge is started again by the next call of its name.
TEST(Activation, TheInstalledBridgeIsStartedByTheBusAndStartsTheExtensionService)
{
    ProductBundle product;
    QDir().mkpath(QDir(Platform::homeDirectory()).filePath(QStringLiteral("Library")));
    Platform::Bundle::setMainBundlePath(product.bundle.bundlePath());
    ActivationBus activationBus;
    await(LaunchAgentManager::setupLaunchAgentIfMissing());

    XPCConnectionOptions options;
    options.bus = activationBus.connection();
    ASSERT_TRUE(options.bus.isConnected());
    XPCCommunicationBridge bridge(Logger::client(), options);
    const std::optional<XPCListenerEndpoint> endpoint = await(bridge.launchExtensionServiceIfNeeded());
    ASSERT_TRUE(endpoint);
    EXPECT_EQ(ownerOf(options.bus, product.serviceName()), endpoint->uniqueName);
    const qint64 firstBridge = ownerProcess(options.bus, product.bridgeName());
    EXPECT_EQ(product.runningProcesses(QStringLiteral("Applications/CommunicationBridge")), QList<qint64>{firstBridge});

    const std::shared_ptr<XPCExtensionService> client = XPCExtensionService::create(Logger::client(), options);
    const XPCExtensionService::ServiceVersion version = await(client->getXPCServiceVersion());
    EXPECT_EQ(version.version, QStringLiteral("9.8.7"));
    EXPECT_EQ(version.build, QStringLiteral("42"));

    ::kill(pid_t(ownerProcess(options.bus, endpoint->uniqueName)), SIGKILL);
    ASSERT_TRUE(waitUntil([&] { return ownerOf(options.bus, product.serviceName()).isEmpty(); }));
    takeInBusEvents();
    EXPECT_EQ(await(client->getXPCServiceVersion()).version, QStringLiteral("9.8.7"));
    const QString secondService = ownerOf(options.bus, product.serviceName());
    EXPECT_FALSE(secondService.isEmpty());
    EXPECT_NE(secondService, endpoint->uniqueName);

    ::kill(pid_t(firstBridge), SIGKILL);
    ASSERT_TRUE(waitUntil([&] { return ownerOf(options.bus, product.bridgeName()).isEmpty(); }));
    takeInBusEvents();
    const std::optional<XPCListenerEndpoint> adopted = await(bridge.launchExtensionServiceIfNeeded());
    const qint64 secondBridge = ownerProcess(options.bus, product.bridgeName());
    EXPECT_NE(secondBridge, 0);
    EXPECT_NE(secondBridge, firstBridge);
    // The new bridge hands out the service that still runs instead of starting another.
    ASSERT_TRUE(adopted);
    EXPECT_EQ(adopted->uniqueName, secondService);
    EXPECT_EQ(product.runningProcesses(QStringLiteral("Applications/ExtensionService")).size(), 1);

    Platform::Bundle::setMainBundlePath({});
}

} // namespace
