#include "ActivationBus.h"
#include "ProductBundle.h"

#include <LaunchAgentManager/LaunchAgentManager.h>
#include <Logger/Logger.h>
#include <Platform/UserDirectories.h>
#include <XPCShared/XPCCommunicationBridge.h>
#include <XPCShared/XPCExtensionService.h>


namespace {

using namespace TestSupport;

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

    const XPCConnectionOptions options{activationBus.connection()};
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
