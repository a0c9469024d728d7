#include "TestBus.h"

#include <Support/ProcessProbes.h>

#include <Platform/Bundle.h>
#include <Platform/PropertyList.h>

#include <QDir>
#include <QFile>
#include <QUuid>

#include <gtest/gtest.h>

namespace TestSupport {

ScopedProductIdentity::ScopedProductIdentity(const QString &productBundle)
    : base_(QStringLiteral("com.orvanta.navello.test.t") + QUuid::createUuid().toString(QUuid::Id128))
{
    const Platform::Bundle bundle(folder_.filePath(QStringLiteral("Test.app")));
    QDir().mkpath(bundle.resourcesPath());
    QVariantMap values;
    if (!productBundle.isEmpty()) {
        const Platform::Bundle product(productBundle);
        values = product.infoDictionary();
        if (values.isEmpty())
            ADD_FAILURE() << "no Info.plist in " << productBundle.toStdString();
        // The product's own names on the bus stay the product's.
        values.insert(QStringLiteral("CFBundleIdentifier"), base_);
        const QDir pictures(product.resourcesPath(), QStringLiteral("*.png"));
        for (const QString &picture : pictures.entryList(QDir::Files)) {
            if (!QFile::copy(pictures.filePath(picture), QDir(bundle.resourcesPath()).filePath(picture)))
                ADD_FAILURE() << "cannot copy " << picture.toStdString();
        }
    }
    values.insert(QStringLiteral("BUNDLE_IDENTIFIER_BASE"), base_);
    QFile info(bundle.infoPlistPath());
    if (!info.open(QIODevice::WriteOnly) || info.write(Platform::PropertyList::toXml(values).value()) < 0)
        ADD_FAILURE() << "cannot write the test's Info.plist";
    info.close();
    Platform::Bundle::setMainBundlePath(bundle.bundlePath());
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
