#include <Platform/UrlOpener.h>
#include <Support/AwaitHelpers.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

const QString portalName = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");

// The desktop portal on the session bus, on a connection of its own: records the OpenURI calls
// and answers each with a request handle, as the portal does.
class StandInPortal : public QDBusVirtualObject
{
public:
    StandInPortal() : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("stand-in portal")))
    {
        bus_.registerVirtualObject(portalPath, this);
        serving = bus_.registerService(portalName);
    }
    ~StandInPortal() override
    {
        bus_.unregisterService(portalName);
        bus_.unregisterObject(portalPath);
        QDBusConnection::disconnectFromBus(QStringLiteral("stand-in portal"));
    }

    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.interface() != QStringLiteral("org.freedesktop.portal.OpenURI") || message.member() != QStringLiteral("OpenURI"))
            return false;
        calls.append(message);
        connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/freedesktop/portal/desktop/request/1/t")))));
        return true;
    }

    // The addresses of the calls so far.
    QStringList addresses() const
    {
        QStringList found;
        for (const QDBusMessage &call : calls)
            found.append(call.arguments().value(1).toString());
        return found;
    }

    bool serving = false;
    QList<QDBusMessage> calls;

private:
    QDBusConnection bus_;
};

QStringList printed;

void recordMessage(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    if (QByteArray(context.category) == "navello.urlopener")
        printed.append(message);
}

class RecordedMessages
{
public:
    RecordedMessages()
    {
        printed.clear();
        qInstallMessageHandler(&recordMessage);
    }
    ~RecordedMessages() { qInstallMessageHandler(nullptr); }
};

// A sign-in address carries the sign-in state: the portal gets it whole, and a missing portal is
// told by scheme and host alone. One test, since it alone owns the portal's name on the bus.
TEST(DesktopUrlOpener, HandsTheWholeAddressToThePortalAndNamesOnlyTheHostWhenItIsMissing)
{
    if (QDBusConnection::sessionBus().interface()->activatableServiceNames().value().contains(portalName))
        GTEST_SKIP() << "this bus starts a real desktop portal";
    const RecordedMessages messages;
    const QUrl address(QStringLiteral("https://sso.example.com/authorize?state=st-9&x=%20#st-9"));
    Platform::DesktopUrlOpener opener;
    {
        StandInPortal portal;
        ASSERT_TRUE(portal.serving);
        EXPECT_EQ(opener.open(address), Platform::UrlOpener::Outcome::opened);
        ASSERT_TRUE(TestSupport::waitUntil([&] { return !portal.calls.isEmpty(); }));
        const QDBusMessage call = portal.calls.constFirst();
        EXPECT_EQ(call.signature(), QStringLiteral("ssa{sv}"));
        EXPECT_EQ(call.arguments().value(0).toString(), QString());
        EXPECT_EQ(portal.addresses(), QStringList{address.toString(QUrl::FullyEncoded)});
    }
    EXPECT_TRUE(printed.isEmpty()) << printed.join(u'\n').toStdString();

    EXPECT_EQ(opener.open(address), Platform::UrlOpener::Outcome::opened);
    ASSERT_TRUE(TestSupport::waitUntil([] { return !printed.isEmpty(); }));
    EXPECT_EQ(printed,
              QStringList{QStringLiteral("Opening an address on https://sso.example.com failed: org.freedesktop.DBus.Error.ServiceUnknown")});
}

} // namespace
