#include "RunningServices.h"

#include <Support/FakeBackgroundServices/TestBus.h>
#include <Support/ScopedEnvironment.h>

namespace {

using namespace TestSupport;

// When the session bus goes away under them, the bridge and the extension service end, and the
// agent with them: nothing of the product runs on where no caller can reach it.
TEST(BusLoss, TheBridgeTheServiceAndTheAgentEnd)
{
    auto bus = std::make_unique<OpenBus>();
    ASSERT_FALSE(bus->address().isEmpty());
    // The services connect to the bus this names; it names the harness's bus again once the test ends.
    const ScopedEnvironment onThisBus({{"DBUS_SESSION_BUS_ADDRESS", bus->address().toUtf8()}});
    RunningServices services(QStringLiteral("external-link-v2"), RunningServices::Json{{"methods", {{"ferrowin/check_update", {{"result", {{"result", true}}}}}}}});
    // A call that reaches the agent, so that the service has started it.
    await(services.client->checkUpdate());
    ASSERT_TRUE(services.agent.waitForReceived("ferrowin/check_update", 1));
    ASSERT_NE(services.serviceProcess(), 0);
    ASSERT_FALSE(services.product.runningProcesses(QStringLiteral("Applications/CommunicationBridge")).isEmpty());

    bus.reset();
    EXPECT_TRUE(waitUntil([&] { return services.product.runningProcesses().isEmpty(); }));
}

} // namespace
