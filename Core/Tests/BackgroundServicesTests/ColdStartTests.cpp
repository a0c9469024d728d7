#include "AccessibilityBus.h"
#include "ActivationBus.h"
#include "BusKeyring.h"
#include "RunningServices.h"
#include "SessionInTheKeyring.h"

#include <Client/Client.h>
#include <HostApp/MainView.h>
#include <HostApp/ServiceStatusMonitor.h>
#include <LaunchAgentManager/LaunchAgentManager.h>
#include <Logger/LogsManager.h>
#include <Preferences/UserDefaultPreferenceKeys.h>

#include <memory>
#include <optional>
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

// A machine where the product never ran: nothing is installed or running. The desktop gives an
// unlocked keyring and an accessibility bus that answers; the window's own objects run with the
// real installer and timer, and its toasts are recorded. The window's client of the services is
// one of its own on the test's bus: the process's default session-bus connection is the harness's.
class ColdStart : public testing::Test
{
protected:
    ColdStart() : product(signInEndpointInfo(signInServer))
    {
        Platform::Bundle::setMainBundlePath(product.bundle.bundlePath());
        setSharedUserDefaults(nullptr);
        // Part of every home the launch-agent folder is made in.
        QDir().mkpath(QDir(Platform::homeDirectory()).filePath(QStringLiteral("Library")));
        bus.emplace(agent.environment());
        accessibility.emplace(bus->connection(), bus->address());
        keyring.emplace();
        setService(XPCExtensionService::create(Logger::client(), XPCConnectionOptions{bus->connection()}));
    }
    ~ColdStart() override
    {
        if (window)
            window->disappear();
        window.reset();
        setService(nullptr);
        setSharedUserDefaults(nullptr);
        Platform::Bundle::setMainBundlePath({});
    }

    void openWindow()
    {
        const ToastFunction toast = [this](const QString &text, ToastType type) { toasts.emplace_back(text, type); };
        auto *status = new ServiceStatusMonitor(&LaunchAgentManager::setupLaunchAgentIfMissing, toast, std::make_unique<QtRepeatingTimer>(),
                                                std::chrono::milliseconds(100));
        window = std::make_unique<MainView>(status, toast);
    }

    LoopbackHttpServer signInServer;
    StandInAgent agent;
    ProductBundle product;
    std::optional<ActivationBus> bus;
    std::optional<AccessibilityBus> accessibility;
    std::optional<BusKeyring> keyring;
    std::vector<std::pair<QString, ToastType>> toasts;
    std::unique_ptr<MainView> window;
};

// The user starts the product signed in from an earlier session and nobody clicks: the window
// brings up the bridge through the bus, the bridge the extension service, and the badge comes on;
// the stored session is restored on the way.
TEST_F(ColdStart, TheWindowInstallsTheBridgeStartsTheServiceAndShowsOnWithoutAClick)
{
    serveLastSignedInAccount(signInServer);
    ASSERT_TRUE(storeSessionInTheKeyring(storedSession()));
    sharedUserDefaults()->set(true, &UserDefaultPreferenceKeys::isLogin);

    const QString activationFile =
        QDir(Platform::dataHome()).filePath(QStringLiteral("dbus-1/services/") + product.bridgeName() + QStringLiteral(".service"));
    ASSERT_FALSE(QFile::exists(activationFile));
    ASSERT_TRUE(product.runningProcesses().isEmpty());

    openWindow();
    EXPECT_FALSE(window->badgeOn());
    window->appear();

    EXPECT_TRUE(waitUntil([&] { return window->badgeOn(); }, std::chrono::seconds(60)));
    EXPECT_TRUE(QFile::exists(activationFile));
    EXPECT_EQ(product.runningProcesses(QStringLiteral("Applications/CommunicationBridge")).size(), 1);
    EXPECT_EQ(product.runningProcesses(QStringLiteral("Applications/ExtensionService")).size(), 1);
    // The restore of the stored session: the agent gets its token and the window the account.
    EXPECT_TRUE(agent.waitForReceived("ferrowin/authentication"));
    EXPECT_TRUE(waitUntil([&] { return window->userName() == QStringLiteral("ada"); })) << window->userName().toStdString();
    EXPECT_TRUE(window->badgeOn());
    EXPECT_TRUE(toasts.empty()) << toasts.front().first.toStdString();
}

// A user who never signed in starts the product: the restore finds nothing to restore, which is
// no failure the user has to hear of or the log has to report.
TEST_F(ColdStart, ASignedOutUserGetsNoToastAndNoLogLineFromTheRestore)
{
    openWindow();
    const qsizetype linesBefore = restoreLines().size();
    window->appear();

    ServiceStatusMonitor *status = window->status();
    ASSERT_TRUE(waitUntil([&] { return status->serviceIsStart() && status->serviceIsAccess(); }, std::chrono::seconds(60)));
    // The restore has ended once it either raised a toast or logged its outcome.
    ASSERT_TRUE(waitUntil([&] { return !toasts.empty() || restoreLines().size() > linesBefore; }));
    EXPECT_TRUE(toasts.empty()) << toasts.front().first.toStdString();
    for (const QString &line : restoreLines().mid(linesBefore))
        EXPECT_TRUE(line.contains(QStringLiteral(" - [DEBUG] ["))) << line.toStdString();
    EXPECT_FALSE(window->badgeOn());
}

} // namespace
