#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>

#include <gtest/gtest.h>

namespace TestSupport {

// The desktop's accessibility bus as the session bus announces it: "org.a11y.Bus" answers
// "GetAddress" with an address, which is what the extension service takes as holding the
// accessibility permission. Served on the given connection while the object lives.
class AccessibilityBus : public QDBusVirtualObject
{
public:
    AccessibilityBus(QDBusConnection bus, QString address) : bus_(std::move(bus)), address_(std::move(address))
    {
        if (!bus_.registerVirtualObject(path(), this) || !bus_.registerService(name()))
            ADD_FAILURE() << "cannot serve the accessibility bus";
    }
    ~AccessibilityBus() override
    {
        bus_.unregisterService(name());
        bus_.unregisterObject(path());
    }
    AccessibilityBus(const AccessibilityBus &) = delete;
    AccessibilityBus &operator=(const AccessibilityBus &) = delete;

    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.interface() != name() || message.member() != QStringLiteral("GetAddress"))
            return false;
        return connection.send(message.createReply(address_));
    }

private:
    static QString name() { return QStringLiteral("org.a11y.Bus"); }
    static QString path() { return QStringLiteral("/org/a11y/bus"); }

    QDBusConnection bus_;
    QString address_;
};

} // namespace TestSupport
