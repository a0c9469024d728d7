#include <QDBusConnection>

#include <gtest/gtest.h>

namespace {

// Qt keeps the process's default session-bus connection on the bus it first met until the process
// ends. Tests here start buses of their own and point DBUS_SESSION_BUS_ADDRESS at them while they
// run, and a default connection first made then would end with that test's bus. Made before any
// test, it is on the harness's bus, which outlives them all.
class DefaultSessionBusFirst : public testing::Environment
{
public:
    void SetUp() override { QDBusConnection::sessionBus(); }
};

[[maybe_unused]] const testing::Environment *const defaultSessionBusFirst = testing::AddGlobalTestEnvironment(new DefaultSessionBusFirst);

} // namespace
