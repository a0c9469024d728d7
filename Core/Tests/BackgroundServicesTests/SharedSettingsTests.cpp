#include "RunningServices.h"

#include <HostApp/MainView.h>
#include <HostApp/ServiceStatusMonitor.h>
#include <Preferences/UserDefaultPreferenceKeys.h>
#include <ProductConfigManager/ProductConfigManager.h>

#include <Support/NamedRow.h>

#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// What the window writes into the shared settings and at once asks the extension service to act
// on, the service reads: the call may leave while the window's event loop is still in the pass that
// wrote, and long before the service's event loop could hear of the file's change.

namespace {

using namespace TestSupport;
using Json = RunningServices::Json;

// Starts the work in a pass of the event loop, as a click's handler runs, and awaits the task it
// started there.
template<typename T>
T startedInAPass(const std::function<QCoro::Task<T>()> &work)
{
    std::optional<QCoro::Task<T>> task;
    const QObject pass;
    QTimer::singleShot(0, &pass, [&] { task.emplace(work()); });
    if (!waitUntil([&] { return task.has_value(); }))
        throw TimedOut();
    return await(std::move(*task));
}

struct ToggleCase
{
    const char *name;
    bool inAPass;
    // Another setting is written first, so that the toggle's is not the pass's first write.
    bool afterAnotherWrite;
};

using TestSupport::PrintTo;

class ToggleRightAfterAWrite : public testing::TestWithParam<ToggleCase>
{
};

// Each round writes the toggle and asks the service to toggle it: the service reads the value just
// written and stores its negation before it answers, which this process then reads.
TEST_P(ToggleRightAfterAWrite, AlwaysTogglesTheValueJustWritten)
{
    const ToggleCase &row = GetParam();
    RunningServices services;
    await(services.client->getXPCServiceVersion());
    const std::shared_ptr<UserDefaults> defaults = sharedUserDefaults();
    for (int round = 0; round < 24; ++round) {
        const bool written = round % 2 == 0;
        const auto writeAndToggle = [&]() -> QCoro::Task<void> {
            if (row.afterAnotherWrite)
                defaults->setValueForKey(QVariant(qlonglong(round)), QStringLiteral("SettingsRound"));
            defaults->set(written, &UserDefaultPreferenceKeys::realtimeSuggestionToggle);
            return services.client->toggleRealtimeSuggestion();
        };
        if (row.inAPass)
            startedInAPass<void>(writeAndToggle);
        else
            await(writeAndToggle());
        ASSERT_EQ(defaults->value(&UserDefaultPreferenceKeys::realtimeSuggestionToggle), !written) << "round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(SharedSettings, ToggleRightAfterAWrite,
                         testing::Values(ToggleCase{"OutsideTheEventLoop", false, false}, ToggleCase{"FirstWriteOfAPass", true, false},
                                         ToggleCase{"SecondWriteOfAPass", true, true}),
                         TestSupport::RowName());

// Puts the test process's sign-in configuration back as it was.
class ProductConfigScope
{
public:
    explicit ProductConfigScope(ProductConfig config) : previous_(ProductConfigManager::shared()->productConfig())
    {
        ProductConfigManager::shared()->setProductConfig(std::move(config));
    }
    ~ProductConfigScope() { ProductConfigManager::shared()->setProductConfig(previous_); }
    ProductConfigScope(const ProductConfigScope &) = delete;
    ProductConfigScope &operator=(const ProductConfigScope &) = delete;

private:
    std::optional<ProductConfig> previous_;
};

// The user types the enterprise host and presses 登录: the window stores the host and the address
// made from it and asks the service to sign in, whose very first request goes to that host. The
// build's sign-in server is 127.0.0.1; the window's configuration names no host suffix, so that
// the host typed, localhost, is this machine too, and the server tells the two apart by the
// request's Host field.
TEST(SharedSettings, ACustomHostSignInSendsItsFirstRequestToTheTypedHost)
{
    RunningServices services(QStringLiteral("custom-hostname"));
    const Json device{{"deviceCode", "dc-1"}, {"userCode", "uc-1"}, {"verificationUriComplete", "https://sso.example.com/verify?user_code=uc-1"}};
    services.server.on("POST", QStringLiteral("/auth/device"),
                       CannedReply::json(Json{{"code", 0}, {"msg", "ok"}, {"data", device}}.dump().c_str()));
    services.server.on("POST", QStringLiteral("/auth/token"), CannedReply::json(Json{{"code", 0}, {"msg", "ok"}, {"data", Json::object()}}.dump().c_str()));
    Authentication authentication{QStringLiteral("id"), AuthenticationType::customHostname, QStringLiteral("label"), {}};
    authentication.attributes.postfixForHostname = QString();
    const ProductConfigScope windowsConfig(ProductConfig{QStringLiteral("http://127.0.0.1:%1").arg(services.server.port()), authentication});

    await(services.client->getXPCServiceVersion());
    std::vector<std::pair<QString, ToastType>> toasts;
    const ToastFunction toast = [&toasts](const QString &text, ToastType type) { toasts.emplace_back(text, type); };
    // Checked before the window is made, so that no restore of a stored session joins in.
    auto status = std::make_unique<ServiceStatusMonitor>(ServiceStatusMonitor::LaunchAgentSetup{}, toast);
    await(status->checkServiceStatus());
    ASSERT_TRUE(status->serviceIsStart());
    MainView window(status.release(), toast);

    window.setEnterpriseHostPrefix(QStringLiteral("localhost"));
    // As 登录 does, from a pass of the event loop.
    startedInAPass<void>([&] { return window.login(); });
    const QList<RecordedRequest> requests = services.server.requests();
    ASSERT_FALSE(requests.isEmpty());
    EXPECT_EQ(requests.front().path().toStdString(), "/auth/device");
    EXPECT_EQ(requests.front().header("Host").toStdString(), "localhost:" + std::to_string(services.server.port()));
    EXPECT_EQ(services.browser.opened(), QStringList{QString::fromStdString(device["verificationUriComplete"].get<std::string>())});
    EXPECT_TRUE(toasts.empty()) << toasts.front().first.toStdString();
}

} // namespace
