/*
 * Drives the host app's sign-in, restore and sign-out against a scripted service, then checks the
 * toasts, the shared defaults and how many calls reached the service. Replies are scripted before
 * the window is made, because a window that finds the service running starts restoring the session
 * by itself. Actions that return something to await are awaited; work that runs on its own is
 * followed with waitUntil before its outcome is read.
 */
#include "HostAppFixture.h"

#include <HostApp/LogoutView.h>
#include <HostApp/MainContainer.h>
#include <Preferences/UserDefaultPreferenceKeys.h>
#include <ProductConfigManager/ProductConfigManager.h>

#include <QCoreApplication>

#include <Support/NamedRow.h>

namespace {

using TestSupport::await;
using TestSupport::waitUntil;

const QString notRunning = QStringLiteral("服务未启动，请先按照指引启动服务");

struct LoginCase
{
    const char *name;
    // Chooses the sign-in type that needs a host. With the other type the prefix is neither
    // checked nor stored, so "a_b" passes there.
    bool customHostname;
    QString prefix;
    bool running;
    QStringList toasts;
    // Both stored or neither.
    std::optional<std::pair<QString, QString>> stored;
    // One only when the checks pass and the service runs; a refused prefix or a stopped service
    // must leave it at zero.
    size_t loginCalls;
};

using TestSupport::PrintTo;

class Login : public HostAppTest, public testing::WithParamInterface<LoginCase>
{
};

// An empty optional means the key was never written, which is how a refused prefix is shown to
// leave nothing in the defaults.
std::optional<QVariant> stored(const QString &key)
{
    return sharedUserDefaults()->valueForKey(key);
}

TEST_P(Login, ChecksAndStoresTheHostThenAsksTheRunningService)
{
    const LoginCase &login = GetParam();
    useLoginType(login.customHostname ? AuthenticationType::customHostname : AuthenticationType::ferrowin);
    // This reply carries no message, so a call that reaches the service adds no toast, and the
    // toasts a row expects come from the window's own checks.
    scriptService({{"loginWithReply", {{"reply", {false, false, ""}}}}});
    auto window = windowWithService(login.running);
    window->setEnterpriseHostPrefix(login.prefix);
    await(window->login());

    QStringList shown;
    for (const auto &[text, type] : toasts) {
        shown.append(text);
        EXPECT_EQ(type, ToastType::error);
    }
    EXPECT_EQ(shown, login.toasts);
    if (login.stored) {
        EXPECT_EQ(stored("EnterpriseHostPrefix"), QVariant(login.stored->first));
        EXPECT_EQ(stored("CustomEndPoint"), QVariant(login.stored->second));
    } else {
        EXPECT_FALSE(stored("EnterpriseHostPrefix"));
        EXPECT_FALSE(stored("CustomEndPoint"));
    }
    EXPECT_EQ(callsOf("loginWithReply"), login.loginCalls);
}

const QString notDnsLabels = QStringLiteral("企业域名只能包含字母、数字、连字符和点");
// The prefix as typed, then the whole endpoint built around it; a successful check stores both.
const std::pair<QString, QString> acme{QStringLiteral("acme"), QStringLiteral("https://acme.navello.orvanta.dev")};

// The Stopped and Running pairs fix the order of the steps. A bad prefix gives its own toast even
// with the service down, so the prefix is checked first. "acme" with the service down is stored
// and then answered with the not-running toast, so storing comes before the look at the service. "
// x " is refused rather than trimmed.
INSTANTIATE_TEST_SUITE_P(
    Cases, Login,
    testing::Values(LoginCase{"OtherTypeStopped", false, "", false, {notRunning}, std::nullopt, 0},
                    LoginCase{"OtherTypeRunningIgnoresThePrefix", false, "a_b", true, {}, std::nullopt, 1},
                    LoginCase{"EmptyStopped", true, "", false, {"请输入企业域名"}, std::nullopt, 0},
                    LoginCase{"EmptyRunning", true, "", true, {"请输入企业域名"}, std::nullopt, 0},
                    LoginCase{"UnderscoreStopped", true, "a_b", false, {"企业域名不能包含下划线"}, std::nullopt, 0},
                    LoginCase{"UnderscoreRunning", true, "a_b", true, {"企业域名不能包含下划线"}, std::nullopt, 0},
                    LoginCase{"SpacesStopped", true, " x ", false, {notDnsLabels}, std::nullopt, 0},
                    LoginCase{"SpacesRunning", true, " x ", true, {notDnsLabels}, std::nullopt, 0},
                    LoginCase{"SlashStopped", true, "a/b", false, {notDnsLabels}, std::nullopt, 0},
                    LoginCase{"SlashRunning", true, "a/b", true, {notDnsLabels}, std::nullopt, 0},
                    LoginCase{"HostStoredThenStopped", true, "acme", false, {notRunning}, acme, 0},
                    LoginCase{"HostStoredAndAsked", true, "acme", true, {}, acme, 1}),
    TestSupport::RowName());

class AccountActions : public HostAppTest
{
};

TEST_F(AccountActions, TheServicesMessageIsAnErrorToast)
{
    useLoginType(AuthenticationType::ferrowin);
    // Unlike the reply in the Login cases, the second value is true and a text follows; the window
    // shows that text unchanged.
    scriptService({{"loginWithReply", {{"reply", {false, true, "账号已被停用"}}}}});
    auto window = windowWithService(true);
    await(window->login());
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0], Toast("账号已被停用", ToastType::error));
}

// A failed sign-in quotes the server's whole reply, which may be megabytes: the window shows its
// start (the service that wrote the message has logged it whole).
TEST_F(AccountActions, TheWindowShowsTheStartOfAServicesLongMessage)
{
    useLoginType(AuthenticationType::ferrowin);
    const QString message = QStringLiteral("GetAccountsAsync error, url: https://sign.example.test/plugin/accounts, response: {\"data\":\"")
        + QString(64 * 1024, u'x') + QStringLiteral("\"}");
    scriptService({{"loginWithReply", {{"reply", {false, true, message.toStdString()}}}},
                   {"getXPCServiceAccessibilityPermissionWithReply", {{"reply", {true}}}}});
    serviceRuns();
    MainContainer container({}, std::make_unique<FakeTimer>(clock));
    // The status is settled before the sign-in, which without a running service would stop at the
    // not-running toast.
    await(container.mainView()->status()->checkServiceStatus());
    await(container.mainView()->login());

    const QString start = QStringLiteral("GetAccountsAsync error");
    ASSERT_TRUE(waitUntil([&] { return shownToast(start).has_value(); }));
    // The text before the filler is 91 characters long, so the toast holds it, 29 of the 65536 x's
    // and the ellipsis, 121 characters in all.
    EXPECT_EQ(shownToast(start), message.left(120) + QStringLiteral("…"));
}

TEST_F(AccountActions, AFailedSignInIsLoggedAndShown)
{
    useLoginType(AuthenticationType::ferrowin);
    scriptService({{"loginWithReply", errorReply("no network")}});
    auto window = windowWithService(true);
    // Drops what was logged while the window was set up, so that the single message counted below
    // belongs to the sign-in.
    log->clear();
    await(window->login());
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_TRUE(toasts[0].first.startsWith("登录失败：")) << toasts[0].first.toStdString();
    EXPECT_TRUE(toasts[0].first.contains("no network"));
    EXPECT_EQ(log->messagesContaining("登录失败：").size(), 1);
}

TEST_F(AccountActions, RestoringWithAnAccountThatIsNotJsonLeavesNoUserName)
{
    // Starting from a stored name makes the empty one below proof that the restore cleared it, not
    // that it was never set.
    sharedUserDefaults()->set(QStringLiteral("old"), &UserDefaultPreferenceKeys::userName);
    scriptService({{"loginFromLocalWithReply", {{"reply", {true, false, ""}}}}, {"getAccountWithReply", {{"reply", {"{not json"}}}}});
    // The first check that finds the service starts the restore.
    auto window = windowWithService(true);
    ASSERT_TRUE(waitUntil([&] { return window->userName().isEmpty(); }));
    EXPECT_EQ(callsOf("loginFromLocalWithReply"), 1u);
    EXPECT_TRUE(toasts.empty());
}

TEST_F(AccountActions, RestoringWithAMessageShowsItAndAsksNoAccount)
{
    scriptService({{"loginFromLocalWithReply", {{"reply", {true, true, "会话已过期"}}}}});
    auto window = windowWithService(true);
    ASSERT_TRUE(waitUntil([&] { return !toasts.empty(); }));
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0], Toast("会话已过期", ToastType::error));
    // The message ends the restore before the account is asked for.
    EXPECT_EQ(callsOf("getAccountWithReply"), 0u);
}

TEST_F(AccountActions, RestoringWithoutTheServiceAsksNothing)
{
    auto window = windowWithService(false);
    // Called directly, since no status check finds a service here that would start the restore.
    await(window->loginFromLocal());
    EXPECT_EQ(callsOf("loginFromLocalWithReply"), 0u);
    EXPECT_TRUE(toasts.empty());
}

TEST_F(AccountActions, TheDeviceCodeResultIsStoredOnlyWhileTheServiceRuns)
{
    // The stopped pass has to come first: it expects an empty user name, and the running pass
    // leaves "ada" in the shared defaults.
    for (const bool running : {false, true}) {
        auto window = windowWithService(running);
        window->handleLogin(QStringLiteral("ada"), QStringLiteral("secret-token"));
        // Waits for either outcome, so a wrong one fails in the checks below with its values
        // shown.
        ASSERT_TRUE(waitUntil([&] { return !toasts.empty() || window->userName() == "ada"; }));
        if (running) {
            EXPECT_TRUE(toasts.empty());
            EXPECT_EQ(window->userName(), "ada");
        } else {
            EXPECT_EQ(toasts, std::vector<Toast>{Toast("登录失败，请先启动服务", ToastType::error)});
            EXPECT_EQ(window->userName(), "");
        }
        if (running)
            serviceStops();
        toasts.clear();
    }
    // The token goes nowhere.
    EXPECT_EQ(sharedUserDefaults()->valueForKey("UserName"), QVariant("ada"));
}

TEST_F(AccountActions, SigningOutWithTheServiceDownSignsOutHereAndShowsTheFailure)
{
    // Makes getService() throw, which stands for a service that cannot be reached.
    qputenv("XCODE_RUNNING_FOR_PREVIEWS", "1");
    sharedUserDefaults()->set(true, &UserDefaultPreferenceKeys::isLogin);
    bool closed = false;
    LogoutView logout([&] { closed = true; }, toastRecorder());
    logout.confirmLogout();
    // Read without waiting: the dialog closes and the sign-in flag is cleared before the outcome
    // of the service call is known.
    EXPECT_TRUE(closed);
    EXPECT_FALSE(sharedUserDefaults()->value(&UserDefaultPreferenceKeys::isLogin));
    ASSERT_TRUE(waitUntil([&] { return !toasts.empty(); }));
    // The variable stays set until the toast is in, because the failing call may run after
    // confirmLogout() has returned.
    qunsetenv("XCODE_RUNNING_FOR_PREVIEWS");
    EXPECT_TRUE(toasts[0].first.startsWith("注销失败")) << toasts[0].first.toStdString();
    EXPECT_EQ(log->messagesContaining("注销失败").size(), 1);
}

TEST_F(AccountActions, ASignOutTheServiceRefusesIsShownAndCancelChangesNothing)
{
    sharedUserDefaults()->set(true, &UserDefaultPreferenceKeys::isLogin);
    scriptService({{"logoutWithReply", {{"reply", {false}}}}});
    int closes = 0;
    LogoutView logout([&] { ++closes; }, toastRecorder());
    // Cancelling comes first, while the flag is still set; confirming would clear it and hide a
    // cancel that did the same.
    logout.cancel();
    EXPECT_TRUE(sharedUserDefaults()->value(&UserDefaultPreferenceKeys::isLogin));
    logout.confirmLogout();
    ASSERT_TRUE(waitUntil([&] { return !toasts.empty(); }));
    EXPECT_EQ(toasts[0], Toast("注销失败", ToastType::error));
    // One close from cancel() and one from confirmLogout(), which closes even though the service
    // refuses.
    EXPECT_EQ(closes, 2);
    EXPECT_EQ(logout.message(), "注销后，您在Xcode上将无法使用。");
}

} // namespace
