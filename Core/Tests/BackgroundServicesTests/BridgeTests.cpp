#include "RunningServices.h"

#include <XPCShared/XPCCommunicationBridge.h>

#include <QCoro/QCoroTask>

#include <vector>

namespace {

using namespace TestSupport;

// Callers that find the bridge cold at the same moment: the first start serves them all, so one
// extension service runs and every caller gets its endpoint.
TEST(Bridge, ConcurrentFirstLaunchesShareOneService)
{
    RunningServices services;
    std::vector<std::unique_ptr<XPCCommunicationBridge>> clients;
    std::vector<QCoro::Task<std::optional<XPCListenerEndpoint>>> launches;
    for (int caller = 0; caller < 3; ++caller) {
        clients.push_back(std::make_unique<XPCCommunicationBridge>(Logger::client(), XPCConnectionOptions{services.bus}));
        launches.push_back(clients.back()->launchExtensionServiceIfNeeded());
    }
    std::vector<std::optional<XPCListenerEndpoint>> endpoints;
    for (auto &launch : launches)
        endpoints.push_back(await(std::move(launch)));

    const QString service = ownerOf(services.bus, services.product.serviceName());
    ASSERT_FALSE(service.isEmpty());
    for (const std::optional<XPCListenerEndpoint> &endpoint : endpoints) {
        ASSERT_TRUE(endpoint);
        EXPECT_EQ(endpoint->uniqueName, service);
    }
    EXPECT_EQ(services.product.runningProcesses(QStringLiteral("Applications/ExtensionService")).size(), 1);
}

// The client's quit against a real bridge: the reply comes before the bridge ends.
TEST(Bridge, QuitRepliesAndTheBridgeLeavesTheBus)
{
    RunningServices services;
    XPCCommunicationBridge client(Logger::client(), XPCConnectionOptions{services.bus});
    EXPECT_NO_THROW(await(client.quit()));
    EXPECT_TRUE(waitUntil([&] { return ownerOf(services.bus, services.product.bridgeName()).isEmpty(); }));
    EXPECT_TRUE(waitUntil([&] { return services.bridge.state() == QProcess::NotRunning; }));
    EXPECT_EQ(services.bridge.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(services.bridge.exitCode(), 0);
}

} // namespace
