#pragma once

#include <Support/FakeBackgroundServices/TestBus.h>

#include <Platform/UserDirectories.h>

#include <QByteArray>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

namespace TestSupport {

// A session bus of the test's own that starts services from the activation files in the test's
// data folder, where our launchctl writes them. The installer's launchctl reaches it through
// DBUS_SESSION_BUS_ADDRESS, which points at it while the bus lives; this process reaches it
// through connection(), as its default session-bus connection stays on the harness's bus. The
// services it starts get the environment given, and the bus itself.
class ActivationBus
{
public:
    explicit ActivationBus(QProcessEnvironment environment = QProcessEnvironment::systemEnvironment())
        : previousAddress_(qgetenv("DBUS_SESSION_BUS_ADDRESS"))
    {
        const QString config = folder_.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        const QString services = QDir(Platform::dataHome()).filePath(QStringLiteral("dbus-1/services"));
        QDir().mkpath(services);
        const QByteArray text = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>)" + address().toUtf8() + R"(</listen>
  <auth>EXTERNAL</auth>
  <servicedir>)" + services.toUtf8() + R"(</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
        if (!file.open(QIODevice::WriteOnly) || file.write(text) < 0)
            ADD_FAILURE() << "cannot write the bus configuration";
        file.close();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address());
        daemon_.setProcessEnvironment(environment);
        if (startBusDaemon(daemon_, config).isEmpty())
            ADD_FAILURE() << "the bus daemon did not start";
        qputenv("DBUS_SESSION_BUS_ADDRESS", address().toUtf8());
    }
    ~ActivationBus()
    {
        QDBusConnection::disconnectFromBus(connectionName_);
        qputenv("DBUS_SESSION_BUS_ADDRESS", previousAddress_);
        daemon_.kill();
        daemon_.waitForFinished();
    }
    ActivationBus(const ActivationBus &) = delete;
    ActivationBus &operator=(const ActivationBus &) = delete;

    QString address() const { return QStringLiteral("unix:path=") + folder_.filePath(QStringLiteral("bus")); }
    QDBusConnection connection() const { return QDBusConnection::connectToBus(address(), connectionName_); }

private:
    QByteArray previousAddress_;
    QTemporaryDir folder_;
    QProcess daemon_;
    QString connectionName_ = QStringLiteral("activation-bus-") + QUuid::createUuid().toString(QUuid::Id128);
};

} // namespace TestSupport
