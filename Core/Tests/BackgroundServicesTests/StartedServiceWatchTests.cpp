#include <CommunicationBridge/CommunicationBridge.h>

#include <Support/AwaitHelpers.h>
#include <Support/NamedRow.h>

#include <QDBusConnection>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

using namespace TestSupport;

struct WatchCase
{
    const char *name;
    Platform::ProcessEndWatch::Method method;
};

using TestSupport::PrintTo;

class StartedService : public testing::TestWithParam<WatchCase>
{
};

// A started service that ends before it reports ends the wait for its report, however its end
// is noticed (polling stands for a kernel that gives no process descriptor), and the next launch
// starts another instead of waiting for the one that is gone.
TEST_P(StartedService, ThatEndsBeforeReportingIsForgottenAndTheNextLaunchStartsAnother)
{
    QTemporaryDir scratch;
    const QString starts = scratch.filePath(QStringLiteral("starts"));
    CommunicationBridgeOptions options;
    options.serviceProgram = QStringLiteral("/bin/sh");
    options.serviceArguments = {QStringLiteral("-c"), QStringLiteral("echo started >> \"$0\""), starts};
    options.serviceName = QStringLiteral("com.orvanta.navello.test.t%1.ExtensionService").arg(QUuid::createUuid().toString(QUuid::Id128));
    // Only the end of the process can end the wait in time.
    options.endpointWait = std::chrono::hours(1);
    options.processWatch = GetParam().method;
    options.processPollInterval = std::chrono::milliseconds(10);
    CommunicationBridge bridge(options);

    EXPECT_EQ(await(bridge.launchExtensionServiceIfNeeded()), std::nullopt);
    EXPECT_EQ(await(bridge.launchExtensionServiceIfNeeded()), std::nullopt);
    QFile started(starts);
    ASSERT_TRUE(started.open(QIODevice::ReadOnly));
    EXPECT_EQ(started.readAll(), QByteArray("started\nstarted\n"));
}

// On a loaded machine the bus's answers can be in before the bridge waits for them, and a launch
// then ends before its caller has taken its outcome. Here nothing is waited for at all: the bus
// is out of reach, so the look-up for a running service fails at once, and the started service
// is given no time to report.
TEST(StartedService, ALaunchThatEndsAtOnceIsAnsweredToItsCaller)
{
    CommunicationBridgeOptions options;
    options.serviceProgram = QStringLiteral("/bin/true");
    options.serviceName = QStringLiteral("com.orvanta.navello.test.t%1.ExtensionService").arg(QUuid::createUuid().toString(QUuid::Id128));
    options.endpointWait = std::chrono::milliseconds(0);
    options.bus.bus = QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("bus-out-of-reach"));
    ASSERT_FALSE(options.bus.bus.isConnected());
    CommunicationBridge bridge(options);

    EXPECT_EQ(await(bridge.launchExtensionServiceIfNeeded()), std::nullopt);
    EXPECT_EQ(await(bridge.launchExtensionServiceIfNeeded()), std::nullopt);
    QDBusConnection::disconnectFromBus(QStringLiteral("bus-out-of-reach"));
}

INSTANTIATE_TEST_SUITE_P(Watches, StartedService,
                         testing::Values(WatchCase{"Descriptor", Platform::ProcessEndWatch::Method::descriptor}, WatchCase{"Polling", Platform::ProcessEndWatch::Method::polling}),
                         TestSupport::RowName());

} // namespace
