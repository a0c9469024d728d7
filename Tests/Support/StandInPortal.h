#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QList>
#include <QStringList>
#include <QUuid>

namespace TestSupport {

// The desktop portal's OpenURI on a bus, on a connection of its own: records the calls and
// answers each as told: with a request handle as the portal does, with the refusal a portal
// gives (org.freedesktop.portal.Error.NotAllowed), or not at all.
class StandInPortal : public QDBusVirtualObject
{
public:
    enum class Answer { requestHandle, refusal, none };

    StandInPortal(const QString &busAddress, Answer answer)
        : answer_(answer), connectionName_(QStringLiteral("stand-in portal ") + QUuid::createUuid().toString(QUuid::Id128)),
          bus_(QDBusConnection::connectToBus(busAddress, connectionName_))
    {
        bus_.registerVirtualObject(path, this);
        serving = bus_.registerService(name);
    }
    ~StandInPortal() override
    {
        bus_.unregisterService(name);
        bus_.unregisterObject(path);
        QDBusConnection::disconnectFromBus(connectionName_);
    }
    StandInPortal(const StandInPortal &) = delete;
    StandInPortal &operator=(const StandInPortal &) = delete;

    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.interface() != QStringLiteral("org.freedesktop.portal.OpenURI") || message.member() != QStringLiteral("OpenURI"))
            return false;
        calls.append(message);
        if (answer_ == Answer::requestHandle)
            connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/freedesktop/portal/desktop/request/1/t")))));
        else if (answer_ == Answer::refusal)
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotAllowed"), QStringLiteral("not allowed")));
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

    static inline const QString name = QStringLiteral("org.freedesktop.portal.Desktop");
    static inline const QString path = QStringLiteral("/org/freedesktop/portal/desktop");

    bool serving = false;
    QList<QDBusMessage> calls;

private:
    Answer answer_;
    QString connectionName_;
    QDBusConnection bus_;
};

} // namespace TestSupport
