#include "AccessibilityBus.h"
#include "ActivationBus.h"
#include "BusKeyring.h"
#include "RunningServices.h"

#include <HostApp/MainView.h>
#include <HostApp/ServiceStatusMonitor.h>
#include <Keychain/AccountKeychain.h>
#include <LaunchAgentManager/LaunchAgentManager.h>
#include <Logger/LogsManager.h>
#include <Preferences/UserDefaultPreferenceKeys.h>

#include <utility>
#include <vector>

namespace {

using namespace TestSupport;

// The lines this process logged from the window's restore.
QStringList restoreLines()
{
    QStringList lines;
    for (const LogEntry &entry : LogsManager::shared().logsTemp()) {
        if (entry.message.contains(QStringLiteral("loginFromLocal")))
            lines.append(entry.message);
    }
    return lines;
}

// The product as a user starts it on a machine where it never ran, signed in from an earlier
// session: nothing is installed or running and nobody clicks. The window's own objects, with the
// real installer, bring up the bridge through the bus, the bridge the extension service, and the
// badge comes on; the stored session is restored on the way.
TEST(ColdStart, TheWindowInstallsTheBridgeStartsTheServiceAndShowsOnWithoutAClick)
{
    LoopbackHttpServer signInServer;
    serveLastSignedInAccount(signInServer);
    StandInAgent agent;
    ProductBundle product(signInEndpointInfo(signInServer));
    Platform::Bundle::setMainBundlePath(product.bundle.bundlePath());
    setSharedUserDefaults(nullptr);
    // Part of every home the launch-agent folder is made in.
    QDir().mkpath(QDir(Platform::homeDirectory()).filePath(QStringLiteral("Library")));
    ActivationBus bus(agent.environment());
    AccessibilityBus accessibility(bus.connection(), bus.address());
    BusKeyring keyring;
    await(AccountKeychain().saveSession(storedSession()));
    sharedUserDefaults()->set(true, &UserDefaultPreferenceKeys::isLogin);

    const QString activationFile =
        QDir(Platform::dataHome()).filePath(QStringLiteral("dbus-1/services/") + product.bridgeName() + QStringLiteral(".service"));
    ASSERT_FALSE(QFile::exists(activationFile));
    ASSERT_TRUE(product.runningProcesses().isEmpty());

    std::vector<std::pair<QString, ToastType>> toasts;
    const ToastFunction toast = [&toasts](const QString &text, ToastType type) { toasts.emplace_back(text, type); };
    auto *status = new ServiceStatusMonitor(&LaunchAgentManager::setupLaunchAgentIfMissing, toast, std::make_unique<QtRepeatingTimer>(),
                                            std::chrono::milliseconds(100));
    MainView window(status, toast);
    EXPECT_FALSE(window.badgeOn());
    window.appear();

    EXPECT_TRUE(waitUntil([&] { return window.badgeOn(); }, std::chrono::seconds(60)));
    EXPECT_TRUE(QFile::exists(activationFile));
    EXPECT_EQ(product.runningProcesses(QStringLiteral("Applications/CommunicationBridge")).size(), 1);
    EXPECT_EQ(product.runningProcesses(QStringLiteral("Applications/ExtensionService")).size(), 1);
    // The restore of the stored session: the agent gets its token and the window the account.
    EXPECT_TRUE(agent.waitForReceived("ferrowin/authentication"));
    EXPECT_TRUE(waitUntil([&] { return window.userName() == QStringLiteral("ada"); })) << window.userName().toStdString();
    EXPECT_TRUE(window.badgeOn());
    EXPECT_TRUE(toasts.empty()) << toasts.front().first.toStdString();

    window.disappear();
    setSharedUserDefaults(nullptr);
    Platform::Bundle::setMainBundlePath({});
}

// A user who never signed in starts the product: the restore finds nothing to restore, which is
// no failure the user has to hear of or the log has to report.
TEST(ColdStart, ASignedOutUserGetsNoToastAndNoLogLineFromTheRestore)
{
    LoopbackHttpServer signInServer;
    StandInAgent agent;
    ProductBundle product(signInEndpointInfo(signInServer));
    Platform::Bundle::setMainBundlePath(product.bundle.bundlePath());
    setSharedUserDefaults(nullptr);
    QDir().mkpath(QDir(Platform::homeDirectory()).filePath(QStringLiteral("Library")));
    ActivationBus bus(agent.environment());
    AccessibilityBus accessibility(bus.connection(), bus.address());
    BusKeyring keyring;
    await(AccountKeychain().clearSession());

    std::vector<std::pair<QString, ToastType>> toasts;
    const ToastFunction toast = [&toasts](const QString &text, ToastType type) { toasts.emplace_back(text, type); };
    auto *status = new ServiceStatusMonitor(&LaunchAgentManager::setupLaunchAgentIfMissing, toast, std::make_unique<QtRepeatingTimer>(),
                                            std::chrono::milliseconds(100));
    MainView window(status, toast);
    const qsizetype linesBefore = restoreLines().size();
    window.appear();

    ASSERT_TRUE(waitUntil([&] { return status->serviceIsStart() && status->serviceIsAccess(); }, std::chrono::seconds(60)));
    // The restore has ended once it either raised a toast or logged its outcome.
    ASSERT_TRUE(waitUntil([&] { return !toasts.empty() || restoreLines().size() > linesBefore; }));
    EXPECT_TRUE(toasts.empty()) << toasts.front().first.toStdString();
    const QStringList lines = restoreLines().mid(linesBefore);
    for (const QString &line : lines)
        EXPECT_TRUE(line.contains(QStringLiteral(" - [DEBUG] ["))) << line.toStdString();
    EXPECT_FALSE(window.badgeOn());

    window.disappear();
    setSharedUserDefaults(nullptr);
    Platform::Bundle::setMainBundlePath({});
}

} // namespace
