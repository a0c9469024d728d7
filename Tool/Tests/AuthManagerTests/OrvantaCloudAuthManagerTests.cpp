/*
 * Builds a sign-in manager from a product configuration and checks which flow it picks, how a
 * sign-in ends when no browser opens, what the refresh timer's ticks do and how adopting a session
 * reports its result. Each test creates a SignInFixture and calls startAgent() before making a
 * manager, because that call is what fills fixture.auth. Replies are scripted on the loopback
 * server, and results are read from outside the manager: recorded requests, captured log lines,
 * addresses handed to the opener and the session in the keychain. The fixture is declared before
 * the manager, so it outlives it.
 */
#include "SignInFixture.h"

#include <AuthManager/OrvantaCloudAuthManager/OrvantaCloudAuthManager.h>
#include <AuthManager/OrvantaCloudAuthManager/Service/DomainService.h>
#include <AuthManager/OrvantaCloudAuthManager/Service/ExternalLinkV2Service.h>

#include <Utils/HttpManager.h>

#include <QSignalSpy>

#include <Support/NamedRow.h>

namespace {

using namespace std::chrono_literals;
using TestSupport::await;
using TestSupport::CannedReply;
using TestSupport::SignInFixture;
using TestSupport::waitForSignals;
using TestSupport::waitUntil;
using Json = SignInFixture::Json;

// One login type and the flow it must lead to: deviceCode true expects a DomainService, false an
// ExternalLinkV2Service.
struct FlowCase
{
    const char *name;
    std::optional<QString> type;
    bool deviceCode;
};

using TestSupport::PrintTo;

class FlowPerLoginType : public testing::TestWithParam<FlowCase>
{
};

TEST_P(FlowPerLoginType, IsChosenWithoutARequest)
{
    SignInFixture fixture(GetParam().type);
    fixture.startAgent();
    const OrvantaCloudAuthManager manager(fixture.config, fixture.auth);

    // The two casts are compared with opposite values, so exactly one service type has to match. A
    // null authService() would fail one of the two lines.
    EXPECT_EQ(dynamic_cast<DomainService *>(manager.authService()) != nullptr, GetParam().deviceCode);
    EXPECT_EQ(dynamic_cast<ExternalLinkV2Service *>(manager.authService()) != nullptr, !GetParam().deviceCode);
    EXPECT_TRUE(manager.refreshTokenTimer().isActive());
    // The manager was built without options, so this pins the default interval.
    EXPECT_EQ(manager.refreshTokenTimer().intervalAsDuration(), std::chrono::hours(24));
    // Picking the flow must rest on the configuration alone: neither the sign-in server nor the
    // agent may have been asked.
    EXPECT_TRUE(fixture.server.requests().isEmpty());
    EXPECT_TRUE(fixture.agent.receivedMessages("ferrowin/authentication").empty());
}

// Only custom-hostname leads to the device code. The ferrowin type and a missing type both end in
// the browser link flow.
INSTANTIATE_TEST_SUITE_P(Types, FlowPerLoginType,
                         testing::Values(FlowCase{"CustomHostname", QStringLiteral("custom-hostname"), true},
                                         FlowCase{"ExternalLink", QStringLiteral("external-link-v2"), false},
                                         FlowCase{"Ferrowin", QStringLiteral("ferrowin"), false},
                                         FlowCase{"NoType", std::nullopt, false}));

// A flow whose start request succeeds, with the reply to that request and the address the flow
// must take from it.
struct UnopenedCase
{
    const char *name;
    const char *type;
    const char *startPath;
    Json start;
    QString address;
};

class UnopenedAddress : public testing::TestWithParam<UnopenedCase>
{
};

// The user cannot finish a sign-in whose page never showed: it was not started, the window shows
// why, and nothing polls for it.
TEST_P(UnopenedAddress, FailsTheSignInInTheWindowsLanguageAndStartsNoTimer)
{
    SignInFixture fixture(QString::fromLatin1(GetParam().type));
    fixture.startAgent();
    // The opener still records the address it is given, which the check on handed below depends
    // on.
    fixture.opener->succeed = false;
    // The start request is accepted, so the only thing left to fail is opening the browser.
    fixture.server.on("POST", QString::fromLatin1(GetParam().startPath), CannedReply::json(SignInFixture::accepted(GetParam().start)));
    // With an hour between refreshes no refresh tick falls within the test.
    OrvantaCloudAuthManager manager(fixture.config, fixture.auth, {1h, {50ms, 1s}});

    const std::optional<QString> text = await(manager.login());

    EXPECT_EQ(text, QStringLiteral("登录失败：无法打开浏览器"));
    // The text returned to the caller is also the one error line in the log, so the failure is
    // reported once and in the same words.
    EXPECT_EQ(fixture.errors(), QStringList{*text});
    EXPECT_EQ(fixture.opener->handed, QList<QUrl>{QUrl(GetParam().address)});
    // Both flows' services are reached through their common base, so one check of the two polling
    // timers serves both rows. A null pointer means there is no such timer.
    const auto *service = dynamic_cast<PollingAuthService *>(manager.authService());
    ASSERT_TRUE(service);
    EXPECT_EQ(service->checkLoginStatusTimer(), nullptr);
    EXPECT_EQ(service->getLoginAccountTimer(), nullptr);
}

// The device code flow opens verificationUriComplete and the browser link flow opens authUrl,
// query included.
INSTANTIATE_TEST_SUITE_P(
    Flows, UnopenedAddress,
    testing::Values(UnopenedCase{"DeviceCode", "custom-hostname", "/auth/device",
                                 Json{{"deviceCode", "dc-1"}, {"verificationUriComplete", "https://sso.example.com/verify?user_code=uc-1"}},
                                 QStringLiteral("https://sso.example.com/verify?user_code=uc-1")},
                    UnopenedCase{"BrowserLink", "external-link-v2", "/plugin/auth/state",
                                 Json{{"state", "st-1"}, {"authUrl", "https://sso.example.com/login?s=1"}}, QStringLiteral("https://sso.example.com/login?s=1")}),
    TestSupport::RowName());

TEST(OrvantaCloudAuthManager, TheDailyTickRefreshesOnlyAStoredSession)
{
    SignInFixture fixture(QStringLiteral("external-link-v2"));
    fixture.startAgent();
    fixture.server.on("POST", QStringLiteral("/plugin/auth/token/refresh"),
                      CannedReply::json(SignInFixture::accepted(Json{{"accessToken", "at-new"}, {"refreshToken", "rt-new"}})));
    // Starting the agent may log lines of its own; dropping them lets the check for an empty log
    // speak for the ticks alone.
    fixture.log->clear();
    // Held by pointer so that the test can destroy the manager while a refresh may be under way.
    // The 50 ms interval takes the place of the day.
    auto manager = std::make_unique<OrvantaCloudAuthManager>(fixture.config, fixture.auth, OrvantaCloudAuthOptions{50ms, {}});
    QSignalSpy ticks(&manager->refreshTokenTimer(), &QTimer::timeout);

    // Waiting for three ticks gives a request wrongly sent by the first one time to be recorded.
    ASSERT_TRUE(waitForSignals(ticks, 3));
    EXPECT_TRUE(fixture.server.requests().isEmpty()) << "no stored session, no request";
    EXPECT_TRUE(fixture.log->entries().isEmpty());

    // The session is saved while the timer already runs, so the refresh shows that a session is
    // found even if it did not exist when the manager was built.
    await(AccountKeychain().saveSession(
        QStringLiteral(R"({"nickname":"nick","userName":"login","accessToken":"at-old","refreshToken":"rt-old","domain":"d.example"})")));
    ASSERT_TRUE(waitUntil([&] { return SignInFixture::storedSession()->refreshToken() == QStringLiteral("rt-new"); }));
    // Only the first request is sure to carry the old token, as later ticks may already send
    // rt-new.
    EXPECT_EQ(fixture.server.requestsTo(QStringLiteral("/plugin/auth/token/refresh")).first().header("X-Refresh-Token"), "rt-old");

    // A refresh under way when its flow goes gets its answer and ends quietly.
    manager.reset();
    // This round trip keeps the event loop running after the manager is gone, so a late answer has
    // time to arrive before the errors are checked.
    fixture.server.on("GET", QStringLiteral("/after"), CannedReply::withStatus(200, "done"));
    EXPECT_EQ(await(HttpManager::shared().getString(fixture.server.urlString(QStringLiteral("/after")))), QStringLiteral("done"));
    EXPECT_TRUE(fixture.errors().isEmpty());
}

// The stored session does have a refresh token, yet in this flow the ticks must cause neither a
// request nor a log line.
TEST(OrvantaCloudAuthManager, ADeviceCodeTickWithASessionDoesNothing)
{
    SignInFixture fixture(QStringLiteral("custom-hostname"));
    fixture.startAgent();
    await(AccountKeychain().saveSession(QStringLiteral(R"({"nickname":"nick","accessToken":"at","refreshToken":"rt"})")));
    fixture.log->clear();
    const OrvantaCloudAuthManager manager(fixture.config, fixture.auth, {50ms, {}});
    QSignalSpy ticks(&manager.refreshTokenTimer(), &QTimer::timeout);

    ASSERT_TRUE(waitForSignals(ticks, 3));
    EXPECT_TRUE(fixture.server.requests().isEmpty());
    EXPECT_TRUE(fixture.log->entries().isEmpty());
}

TEST(OrvantaCloudAuthManager, AFailedRefreshIsOneErrorLine)
{
    SignInFixture fixture(QStringLiteral("external-link-v2"));
    fixture.startAgent();
    fixture.server.on("POST", QStringLiteral("/plugin/auth/token/refresh"), CannedReply::withStatus(500));
    await(AccountKeychain().saveSession(QStringLiteral(R"({"nickname":"nick","accessToken":"at","refreshToken":"rt-old"})")));
    auto manager = std::make_unique<OrvantaCloudAuthManager>(fixture.config, fixture.auth, OrvantaCloudAuthOptions{50ms, {}});

    ASSERT_TRUE(waitUntil([&] { return !fixture.errors().isEmpty(); }));
    EXPECT_TRUE(fixture.errors().first().startsWith(QStringLiteral("refreshToken error, url: "))) << fixture.errors().first().toStdString();
    // The error line names the address but must not quote the token that was sent.
    EXPECT_FALSE(fixture.errors().first().contains(QStringLiteral("rt-old")));

    // One line per refresh the ticks started.
    manager.reset();
    // With the manager gone no new refresh starts, so the request count stands still while the
    // last answers come in. Three requests, for example, must end in three error lines.
    EXPECT_TRUE(waitUntil([&] { return fixture.errors().size() == fixture.server.requestsTo(QStringLiteral("/plugin/auth/token/refresh")).size(); }));
}

TEST(OrvantaCloudAuthManager, AdoptingReportsTheVerdictOrTheError)
{
    SignInFixture fixture(QStringLiteral("external-link-v2"));
    fixture.startAgent();
    OrvantaCloudAuthManager manager(fixture.config, fixture.auth);
    // Having no session to adopt is a plain refusal, so no error text comes with it.
    EXPECT_EQ(await(manager.doAuthFromLocal(nullptr)), (std::pair<bool, std::optional<QString>>{false, std::nullopt}));

    const auto session = std::make_shared<AuthenticatedSession>();
    session->setAccessToken(QStringLiteral("at"));
    // A failing server gives a refusal too, but with a text, and the same text is logged as the
    // one error.
    fixture.server.on("GET", QStringLiteral("/plugin/accounts"), CannedReply::withStatus(503));
    const auto [accepted, text] = await(manager.doAuthFromLocal(session));
    EXPECT_FALSE(accepted);
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->startsWith(QStringLiteral("GetAccountsAsync error, url: ")));
    EXPECT_EQ(fixture.errors(), QStringList{*text});

    // Registering the path again replaces the 503 reply. The extra braces make accounts an array
    // holding one account object.
    fixture.server.on("GET", QStringLiteral("/plugin/accounts"),
                      CannedReply::json(SignInFixture::accepted(Json{{"accounts", {{{"uid", "u"}, {"lastLogin", true}}}}})));
    EXPECT_EQ(await(manager.doAuthFromLocal(session)), (std::pair<bool, std::optional<QString>>{true, std::nullopt}));
}

} // namespace
