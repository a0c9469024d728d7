/*
 * Checks who sets the endpoint a bridge client holds, and which endpoints
 * testXPCListenerEndpoint() calls usable. The first test launches through a fake bridge and then
 * sets and clears the endpoint by hand. The table rows judge names on the session bus, and the
 * last test repeats an accepted name on a bus that cannot be reached.
 */
#include "ExtensionServiceFixture.h"

#include <XPCShared/XPCCommunicationBridge.h>
#include <XPCShared/XPCService.h>

#include <Support/NamedRow.h>

namespace {

using Fake = TestSupport::FakeBackgroundService;
using Json = nlohmann::json;

TEST(BridgeClient, TheServiceEndpointIsTheOwnersAloneAndALaunchLeavesItAbsent)
{
    TestSupport::ScopedProductIdentity identity;
    Fake bridge(Fake::Role::bridge);
    bridge.setScript({{"methods", {{"launchExtensionServiceIfNeededWithReply", Json::array({{{"reply", {true, ":1.7"}}}})}}}});
    ASSERT_TRUE(bridge.start());
    XPCCommunicationBridge client(Logger::client());
    EXPECT_EQ(client.serviceEndpoint(), std::nullopt);

    EXPECT_EQ(TestSupport::await(client.launchExtensionServiceIfNeeded()), XPCListenerEndpoint{QStringLiteral(":1.7")});
    // The launch hands the endpoint to its caller and stores nothing.
    EXPECT_EQ(client.serviceEndpoint(), std::nullopt);

    // A name other than the launched :1.7, so a value left over from the launch could not pass for
    // this one.
    client.setServiceEndpoint(XPCListenerEndpoint{QStringLiteral(":1.8")});
    EXPECT_EQ(client.serviceEndpoint(), XPCListenerEndpoint{QStringLiteral(":1.8")});
    client.setServiceEndpoint(std::nullopt);
    EXPECT_EQ(client.serviceEndpoint(), std::nullopt);
}

struct EndpointCase
{
    const char *name;
    QString uniqueName;
    bool usable;
};

using TestSupport::PrintTo;

class ListenerEndpointTest : public testing::TestWithParam<EndpointCase>
{
};

// Nothing is sent to the endpoint: a name that answers no call, or that no process holds, is
// usable; only what can never be called is not.
TEST_P(ListenerEndpointTest, IsUsableWhenTheBusCouldCallIt)
{
    // A null name stands for the test's own connection, whose name is known only at run time.
    // Testing with isEmpty() would also replace a name that is merely empty.
    const QString uniqueName = GetParam().uniqueName.isNull() ? QDBusConnection::sessionBus().baseService() : GetParam().uniqueName;
    EXPECT_EQ(TestSupport::await(testXPCListenerEndpoint(XPCListenerEndpoint{uniqueName})), GetParam().usable) << uniqueName.toStdString();
}

// A unique bus name starts with a colon and has at least two elements parted by dots, none of them
// empty. ":1.99999999" has that form, while ":1" has one element and ":1..2" an empty one; the
// well-known name lacks the colon.
INSTANTIATE_TEST_SUITE_P(Cases, ListenerEndpointTest,
                         testing::Values(EndpointCase{"OwnConnectionThatServesNothing", QString(), true},
                                         EndpointCase{"NameNoProcessHolds", QStringLiteral(":1.99999999"), true},
                                         EndpointCase{"WellKnownName", QStringLiteral("com.orvanta.navello.ExtensionService"), false},
                                         EndpointCase{"Empty", QStringLiteral(""), false},
                                         EndpointCase{"EmptyElement", QStringLiteral(":1..2"), false},
                                         EndpointCase{"SingleElement", QStringLiteral(":1"), false}),
                         TestSupport::RowName());

TEST(ListenerEndpointTest, IsNotUsableWithoutABus)
{
    XPCConnectionOptions options;
    // connectToBus() returns an object even when it fails, so the connection's state has to be
    // asked for. Qt keeps the connection under the given name until it is disconnected below.
    options.bus = QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("unreachable"));
    ASSERT_FALSE(options.bus.isConnected());
    // The same name passes on the session bus in the first row, so the refusal here is due to the
    // bus alone.
    EXPECT_FALSE(TestSupport::await(testXPCListenerEndpoint(XPCListenerEndpoint{QDBusConnection::sessionBus().baseService()}, options)));
    QDBusConnection::disconnectFromBus(QStringLiteral("unreachable"));
}

} // namespace
