/*
 * Sends one D-Bus call per table row to ApplicationQuitService and checks both the reply and
 * whether the quit callback ran. The service is registered on the session bus under a fresh name,
 * and a second, named connection plays the caller. The reply is judged first, then the number of
 * quits.
 */
#include <HostApp/ApplicationQuitService.h>

#include <Support/AwaitHelpers.h>
#include <Support/NamedRow.h>

#include <QCoro/QCoroDBusPendingCall>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

struct QuitCase
{
    const char *name;
    bool sameUser;
    QString member;
    // Empty stands for a normal reply without arguments. Otherwise the error's name has to begin
    // with this text, so "org.freedesktop.DBus.Error.Unknown" also accepts
    // "org.freedesktop.DBus.Error.UnknownMethod".
    QString expectedError;
    bool quits;
};

using TestSupport::PrintTo;

class QuitCall : public testing::TestWithParam<QuitCase>
{
};

// Both parameters are taken by value, so the coroutine's frame owns them while it is suspended.
QCoro::Task<QDBusMessage> call(QDBusConnection bus, QDBusMessage message)
{
    const QDBusPendingCall pending = bus.asyncCall(message);
    co_return co_await pending;
}

TEST_P(QuitCall, QuitsOnlyForItsOwnUserAfterReplying)
{
    const QString identifier = QStringLiteral("com.orvanta.navello.test.q") + QUuid::createUuid().toString(QUuid::Id128);
    int quits = 0;
    // Caller and service share this process and therefore its user. The other-user row shifts the
    // expected user instead: run by user 1000, the service is told 1001.
    const uint user = ApplicationQuitService::currentUser() + (GetParam().sameUser ? 0 : 1);
    ApplicationQuitService service(identifier, [&] { ++quits; }, QDBusConnection::sessionBus(), user);
    ASSERT_TRUE(service.registerOnBus());

    QDBusConnection caller = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("quit-caller"));
    const QDBusMessage message = QDBusMessage::createMethodCall(identifier, QStringLiteral("/Application"), identifier + QStringLiteral(".Application"),
                                                                GetParam().member);
    const QDBusMessage reply = TestSupport::await(call(caller, message));
    if (GetParam().expectedError.isEmpty()) {
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        EXPECT_TRUE(reply.arguments().isEmpty());
    } else {
        EXPECT_TRUE(reply.errorName().startsWith(GetParam().expectedError)) << reply.errorName().toStdString();
    }
    if (GetParam().quits) {
        EXPECT_TRUE(TestSupport::waitUntil([&] { return quits == 1; }));
    }
    // Runs what is still queued, so that a late or second quit is counted too.
    QCoreApplication::processEvents();
    EXPECT_EQ(quits, GetParam().quits ? 1 : 0);
    QDBusConnection::disconnectFromBus(QStringLiteral("quit-caller"));
}

INSTANTIATE_TEST_SUITE_P(Cases, QuitCall,
                         testing::Values(QuitCase{"SameUser", true, "Quit", "", true},
                                         QuitCase{"OtherUser", false, "Quit", "org.freedesktop.DBus.Error.AccessDenied", false},
                                         QuitCase{"OtherMethod", true, "Restart", "org.freedesktop.DBus.Error.Unknown", false}),
                         TestSupport::RowName());

} // namespace
