#include "TestBus.h"

#include <Support/ProcessProbes.h>

#include <Platform/Bundle.h>
#include <Platform/PropertyList.h>

#include <QDir>
#include <QFile>
#include <QUuid>

#include <gtest/gtest.h>

namespace TestSupport {

ScopedProductIdentity::ScopedProductIdentity()
    : base_(QStringLiteral("com.orvanta.navello.test.t") + QUuid::createUuid().toString(QUuid::Id128))
{
    const QString contents = folder_.filePath(QStringLiteral("Test.app/Contents"));
    QDir().mkpath(contents);
    QFile info(contents + QStringLiteral("/Info.plist"));
    if (!info.open(QIODevice::WriteOnly) || info.write(Platform::PropertyList::toXml(QVariantMap{{QStringLiteral("BUNDLE_IDENTIFIER_BASE"), base_}}).value()) < 0)
        ADD_FAILURE() << "cannot write the test's Info.plist";
    info.close();
    Platform::Bundle::setMainBundlePath(folder_.filePath(QStringLiteral("Test.app")));
}

ScopedProductIdentity::~ScopedProductIdentity()
{
    Platform::Bundle::setMainBundlePath({});
}

QString startBusDaemon(QProcess &daemon, const QString &config)
{
    daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--nofork"), QStringLiteral("--print-address=1"), QStringLiteral("--config-file=") + config});
    return QString::fromUtf8(firstOutputLine(daemon));
}

OpenBus::OpenBus() : connectionName_(QStringLiteral("open-bus-") + QUuid::createUuid().toString(QUuid::Id128))
{
    const QString config = folder_.filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)") < 0) {
        ADD_FAILURE() << "cannot write the bus configuration";
        return;
    }
    file.close();
    address_ = startBusDaemon(daemon_, config);
}

OpenBus::~OpenBus()
{
    QDBusConnection::disconnectFromBus(connectionName_);
    daemon_.kill();
    daemon_.waitForFinished();
}

QDBusConnection OpenBus::connection() const
{
    return QDBusConnection::connectToBus(address_, connectionName_);
}

} // namespace TestSupport
