/*
 * Starts a service program from a test bundle on a bus of the test's own and calls it with
 * dbus-send, first as the user nobody and then as the test's own user. The first call must be
 * refused with the access error and the second served, which ties the refusal to the caller and
 * not to the call. The same test runs for the bridge and the extension service, and is skipped
 * without superuser rights.
 */
#include "ProductBundle.h"

#include <Support/FakeBackgroundServices/TestBus.h>
#include <Support/NamedRow.h>

#include <pwd.h>

namespace {

using namespace TestSupport;

struct Executable
{
    const char *name;
    QString program;
    QString busName; // base + this
    QString objectPath;
    QString method;
};

using TestSupport::PrintTo;

class OtherUser : public testing::TestWithParam<Executable>
{
};

// Calls the service as the user, with dbus-send; its output and whether it succeeded.
std::pair<bool, QString> callAs(uint user, const QString &busAddress, const QString &destination, const Executable &executable)
{
    QProcess send;
    // dbus-send prints an error reply on standard error, so the channels are merged to let the
    // caller search the refusal text.
    send.setProcessChannelMode(QProcess::MergedChannels);
    // Runs in the child before dbus-send starts. The group is changed first, because after
    // setuid() the process would lack the right to change it. The user number serves as the group
    // number too, and a failure ends the child with 126 rather than calling as the wrong user.
    send.setChildProcessModifier([user] {
        if (::setgid(user) != 0 || ::setuid(user) != 0)
            ::_exit(126);
    });
    const QString interface = executable.objectPath == QLatin1String("/CommunicationBridge") ? QStringLiteral("com.orvanta.navello.CommunicationBridgeXPCServiceProtocol")
                                                                                            : QStringLiteral("com.orvanta.navello.XPCServiceProtocol");
    // The reply timeout of 20 s lies below the 30 s wait that follows, so dbus-send can report a
    // missing reply itself.
    send.start(QStringLiteral("dbus-send"), {QStringLiteral("--bus=") + busAddress, QStringLiteral("--print-reply"), QStringLiteral("--reply-timeout=20000"),
                                             QStringLiteral("--dest=") + destination, executable.objectPath, interface + QLatin1Char('.') + executable.method});
    send.waitForFinished(30000);
    return {send.exitStatus() == QProcess::NormalExit && send.exitCode() == 0, QString::fromUtf8(send.readAll())};
}

// A process of another user on the same bus is refused with the bus's access error, before the
// call does anything; the same call of our own user is served.
TEST_P(OtherUser, IsRefusedWithAnAccessError)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "running a caller as another user needs the superuser";
    const passwd *nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    const Executable &executable = GetParam();
    ProductBundle product;
    OpenBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    QProcess service;
    service.setProcessEnvironment(environment);
    service.setProcessChannelMode(QProcess::ForwardedChannels);
    service.start(product.program(executable.program), QStringList());
    const QString name = product.base + executable.busName;
    const QDBusConnection connection = bus.connection();
    ASSERT_TRUE(waitUntil([&] { return !ownerOf(connection, name).isEmpty(); }));
    // Calls go to the unique name, which belongs to this one connection, so they reach the process
    // started here and cannot make the bus activate another.
    const QString uniqueName = ownerOf(connection, name);

    const auto [refusedOk, refusal] = callAs(nobody->pw_uid, bus.address(), uniqueName, executable);
    EXPECT_FALSE(refusedOk);
    // A failed exit alone proves little, since a failed user change or a missing dbus-send gives
    // false as well; the error name shows that the call was really refused.
    EXPECT_TRUE(refusal.contains(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"))) << refusal.toStdString();

    // The user is 0 here, given the skip above, so the modifier changes nothing. Success shows
    // that path, interface and method are right.
    const auto [servedOk, served] = callAs(::getuid(), bus.address(), uniqueName, executable);
    EXPECT_TRUE(servedOk) << served.toStdString();
    service.kill();
    service.waitForFinished();
}

INSTANTIATE_TEST_SUITE_P(Executables, OtherUser,
                         testing::Values(Executable{"CommunicationBridge", QStringLiteral("Applications/CommunicationBridge"), QStringLiteral(".CommunicationBridge"),
                                                    QStringLiteral("/CommunicationBridge"), QStringLiteral("launchExtensionServiceIfNeededWithReply")},
                                         Executable{"ExtensionService", QStringLiteral("Applications/ExtensionService"), QStringLiteral(".ExtensionService"),
                                                    QStringLiteral("/ExtensionService"), QStringLiteral("getXPCServiceVersionWithReply")}),
                         TestSupport::RowName());

} // namespace
