#include "ActivationBus.h"
#include "ProductBundle.h"
#include "RunningServices.h"

#include <Support/QtPrinters.h>
#include <Support/ScopedEnvironment.h>

#include <HostApp/DisplayHandOver.h>
#include <LaunchAgentManager/LaunchAgentManager.h>
#include <Logger/Logger.h>
#include <Logger/ProductConfiguration.h>
#include <Platform/UserDirectories.h>
#include <XPCShared/XPCCommunicationBridge.h>

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>

namespace {

using namespace TestSupport;

const char *const displayVariables[] = {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY"};

// The environment a running process was started with.
QMap<QString, QString> environmentOf(qint64 process)
{
    QMap<QString, QString> found;
    QFile file(QStringLiteral("/proc/%1/environ").arg(process));
    if (!file.open(QIODevice::ReadOnly))
        return found;
    for (const QByteArray &entry : file.readAll().split('\0')) {
        const qsizetype equals = entry.indexOf('=');
        if (equals > 0)
            found.insert(QString::fromLocal8Bit(entry.left(equals)), QString::fromLocal8Bit(entry.mid(equals + 1)));
    }
    return found;
}

// Every line the product's processes have written to the log files so far.
QByteArray writtenLog()
{
    QByteArray written;
    for (const QFileInfo &logFile : QDir(FileLoggingLocation::path()).entryInfoList(QDir::Files)) {
        QFile log(logFile.filePath());
        if (log.open(QIODevice::ReadOnly))
            written += log.readAll();
    }
    return written;
}

// A user bus started before the display: the services it starts learn the display only from the
// host, which hands over what it has (an empty variable is none) before its first call.
TEST(DisplayHandOver, TheServicesTheBusStartsAfterwardsHaveTheHostsDisplay)
{
    ProductBundle product;
    QDir().mkpath(QDir(Platform::homeDirectory()).filePath(QStringLiteral("Library")));
    Platform::Bundle::setMainBundlePath(product.bundle.bundlePath());
    QProcessEnvironment withoutDisplay = QProcessEnvironment::systemEnvironment();
    for (const char *name : displayVariables)
        withoutDisplay.remove(QString::fromLatin1(name));
    ActivationBus activationBus(withoutDisplay);
    await(LaunchAgentManager::setupLaunchAgentIfMissing());
    const QDBusConnection bus = activationBus.connection();
    ASSERT_TRUE(bus.isConnected());
    {
        const ScopedEnvironment host({{"DISPLAY", ":77"}, {"XAUTHORITY", "/run/user/77/xauth_test"}, {"WAYLAND_DISPLAY", QByteArray()}});
        EXPECT_TRUE(await(handDisplayToBus(bus)));
    }

    XPCCommunicationBridge bridge(Logger::client(), XPCConnectionOptions{bus});
    const std::optional<XPCListenerEndpoint> endpoint = await(bridge.launchExtensionServiceIfNeeded());
    ASSERT_TRUE(endpoint);
    for (const qint64 process : {ownerProcess(bus, product.bridgeName()), ownerProcess(bus, endpoint->uniqueName)}) {
        const QMap<QString, QString> environment = environmentOf(process);
        EXPECT_EQ(environment.value(QStringLiteral("DISPLAY")), QStringLiteral(":77")) << process;
        EXPECT_EQ(environment.value(QStringLiteral("XAUTHORITY")), QStringLiteral("/run/user/77/xauth_test")) << process;
        EXPECT_FALSE(environment.contains(QStringLiteral("WAYLAND_DISPLAY"))) << process;
    }
    Platform::Bundle::setMainBundlePath({});
}

// A service started without a display draws the update window where nobody sees it; it says so.
TEST(DisplayHandOver, AServiceWithoutADisplaySaysSoWhenItWouldShowTheUpdateWindow)
{
    const ScopedEnvironment noDisplay({{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}});
    RunningServices services(QStringLiteral("external-link-v2"),
                             RunningServices::Json{{"methods", {{"ferrowin/check_update", {{"result", {{"result", false}}}}}}}});
    await(services.client->checkUpdate());
    EXPECT_TRUE(waitUntil([] { return writtenLog().contains("The update window cannot be seen: this service has no display"); }));
}

} // namespace
