/*
 * Runs the clients against fake services on a D-Bus bus and checks what they do when the peer
 * vanishes or belongs to another user. The first two tests follow the connection through the
 * client's log lines. The last two pass the expected user id in the connection options and look
 * for the refusal inside the reported error. Each test creates the scoped identity before its
 * clients and fakes, so it outlives them.
 */
#include "ExtensionServiceFixture.h"

#include <XPCShared/XPCCommunicationBridge.h>
#include <XPCShared/XPCCommunicationBridgeError.h>
#include <XPCShared/XPCConnectionError.h>

#include <unistd.h>

namespace {

using Fake = TestSupport::FakeBackgroundService;
using Json = nlohmann::json;

// Holds the bridge by reference across the suspension, so the bridge has to outlive the returned
// task.
QCoro::Task<std::optional<XPCListenerEndpoint>> launch(XPCCommunicationBridge &bridge)
{
    co_return co_await bridge.launchExtensionServiceIfNeeded();
}

TEST(BridgeConnection, AfterAnInvalidationTheConnectionIsRebuiltOnceAndACallInFlightSurvivesTheNext)
{
    TestSupport::ScopedLogCapture log;
    TestSupport::ScopedProductIdentity identity;
    XPCCommunicationBridge client(Logger::client());
    // No bridge and nothing to start it from: the connection is invalidated.
    EXPECT_THROW(TestSupport::await(launch(client)), XPCCommunicationBridgeError);
    // The notice may come later than the failed call, so the test waits for it before a bridge
    // appears on the bus.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !log->messagesContaining(QStringLiteral("XPCService Invalidated")).isEmpty(); }));

    Fake bridge(Fake::Role::bridge);
    // The answers are used in turn: the first call gets :1.7 after 300 ms, the second is told at
    // once that there is no endpoint. The later call therefore finishes first.
    bridge.setScript({{"methods", {{"launchExtensionServiceIfNeededWithReply", Json::array({{{"delayMs", 300}, {"reply", {true, ":1.7"}}}, {{"reply", {false, ""}}}})}}}});
    ASSERT_TRUE(bridge.start());
    QCoro::Task<std::optional<XPCListenerEndpoint>> inFlight = launch(client);
    // The first call has to arrive before the second is sent, or the two would swap their answers.
    ASSERT_TRUE(bridge.waitForReceived("launchExtensionServiceIfNeededWithReply"));
    EXPECT_EQ(TestSupport::await(launch(client)), std::nullopt);
    EXPECT_EQ(TestSupport::await(std::move(inFlight)), XPCListenerEndpoint{QStringLiteral(":1.7")});
    // Counted over all three launches; a rebuild for each call would give 3.
    EXPECT_EQ(log->messagesContaining(QStringLiteral("Rebuilding connection")).size(), 2);
}

TEST(BridgeConnection, ALostBridgeIsAnInterruptionAndTheNextCallStartsItAgain)
{
    TestSupport::ScopedLogCapture log;
    TestSupport::ScopedProductIdentity identity;
    XPCCommunicationBridge client(Logger::client());
    auto bridge = std::make_unique<Fake>(Fake::Role::bridge);
    ASSERT_TRUE(bridge->start());
    EXPECT_EQ(TestSupport::await(launch(client)), std::nullopt);
    bridge->kill();
    // Without this wait the next launch could begin before the client has noticed the loss.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !log->messagesContaining(QStringLiteral("XPCService interrupted")).isEmpty(); }));
    bridge = std::make_unique<Fake>(Fake::Role::bridge);
    ASSERT_TRUE(bridge->start());
    EXPECT_EQ(TestSupport::await(launch(client)), std::nullopt);
    // The new fake has a record of its own, so the launch answered by the killed one is not in it.
    EXPECT_EQ(bridge->receivedCalls().size(), 1u);
    EXPECT_EQ(log->messagesContaining(QStringLiteral("Rebuilding connection")).size(), 1);
}

// The check of the peer's user, with the user the client expects injected: the fakes run under
// the test's own user, which the client then takes for another one.
TEST(PeerUser, ABridgeOfAnotherUserIsRefused)
{
    TestSupport::ScopedProductIdentity identity;
    Fake bridge(Fake::Role::bridge);
    ASSERT_TRUE(bridge.start());
    const auto client = XPCExtensionService::create(Logger::client(), XPCConnectionOptions{QDBusConnection::sessionBus(), ::getuid() + 1});
    expectUnderlying<XPCCommunicationBridgeError>(failureOf(client->launchIfNeeded()), [](std::exception_ptr underlying) {
        try {
            // An underlying error of another type is not caught below and leaves the lambda as an
            // exception.
            std::rethrow_exception(underlying);
        } catch (const XPCConnectionError &error) {
            EXPECT_EQ(error.name(), XPCConnectionError::refusedPeerName);
        }
    });
    // The refusal comes before the launch call is sent, not after its reply.
    EXPECT_TRUE(bridge.receivedCalls().empty());
}

// The same with a real other user: the fake service runs as "nobody" on a bus that lets every
// user in, which only a test run by the superuser can arrange.
TEST(PeerUser, AServiceRunningUnderAnotherUserIsRefused)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "needs the superuser to run the fake under another user";
    TestSupport::ScopedProductIdentity identity;
    TestSupport::OpenBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Both fakes find the open bus through their environment, while the client is given its
    // connection in the options.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    Fake bridge(Fake::Role::bridge);
    Fake service(Fake::Role::extensionService);
    ASSERT_TRUE(bridge.start(environment));
    ASSERT_TRUE(service.start(environment, 65534u));
    // The bus assigns the unique name when the service connects, so this script can be written
    // only after the service has started.
    bridge.setScript({{"methods", {{"launchExtensionServiceIfNeededWithReply", {{"reply", {true, service.uniqueName().toStdString()}}}}}}});
    const auto client = XPCExtensionService::create(Logger::client(), XPCConnectionOptions{bus.connection(), ::getuid()});
    expectUnderlying<XPCExtensionServiceError>(failureOf(client->getAccount()), [](std::exception_ptr underlying) {
        try {
            std::rethrow_exception(underlying);
        } catch (const XPCConnectionError &error) {
            EXPECT_EQ(error.name(), XPCConnectionError::refusedPeerName);
        }
    });
    // The bridge runs under the expected user and is asked once; the service it names is then
    // refused before it gets a call.
    EXPECT_EQ(bridge.receivedCalls().size(), 1u);
    EXPECT_TRUE(service.receivedCalls().empty());
}

} // namespace
