/*
 * Tests how AuthManager hands a finished sign-in over to the agent. doAuthFromLsp() sends the
 * account as "ferrowin/authentication", writes the agent's verdict to the login flag, sets the
 * runtime endpoint first where the configuration asks for it, and then saves the session. The flag
 * lives in the user defaults and the session in the keychain, so cases prepare both directly and
 * read them back afterwards. The last case covers domain(), which draws on the same two stores.
 */
#include "SignInFixture.h"

#include <Utils/JsonUtils.h>

#include <Support/NamedRow.h>

namespace {

using TestSupport::await;
using TestSupport::SignInFixture;
using TestSupport::waitUntil;
using Json = SignInFixture::Json;

// The order is user id, user name, nickname, whereas AuthenticatedSession takes the nickname
// before the user name. All of these are plain texts, so a swap would compile.
AuthHandover handover(const QString &nickName)
{
    return AuthHandover{QStringLiteral("uid-1"), QStringLiteral("login-1"), nickName, QStringLiteral("ent-1"),
                        QStringLiteral("Acme Corp"), QStringLiteral("at-1"), QStringLiteral("rt-1"), QStringLiteral("acme.example")};
}

// Signs "earlier" in, so that a case can show what stays.
void signInEarlier()
{
    // The session and the login flag are stored apart, so both have to be set for the earlier
    // sign-in to look complete.
    await(AccountKeychain().saveSession(QStringLiteral(R"({"nickname":"earlier","accessToken":"at-0"})")));
    sharedUserDefaults()->set(true, &UserDefaultPreferenceKeys::isLogin);
}

// One answer of the agent and the state it must leave behind, starting from the sign-in of
// "earlier".
struct VerdictCase
{
    const char *name;
    Json behaviour; // of "ferrowin/authentication"; null: the stand-in's default (accepted)
    bool result;
    bool isLogin;
    // Holds no value when the stored session must be gone.
    std::optional<QString> storedNickname;
};

using TestSupport::PrintTo;

class Verdicts : public testing::TestWithParam<VerdictCase>
{
};

TEST_P(Verdicts, DecideIsLoginAndTheStoredSession)
{
    SignInFixture fixture(QStringLiteral("external-link-v2"));
    Json methods = Json::object();
    if (!GetParam().behaviour.is_null())
        methods["ferrowin/authentication"] = GetParam().behaviour;
    fixture.startAgent(Json{{"methods", methods}});
    signInEarlier();

    EXPECT_EQ(await(fixture.auth->doAuthFromLsp(handover(QStringLiteral("alice")))), GetParam().result);

    EXPECT_EQ(SignInFixture::isLogin(), GetParam().isLogin);
    const std::shared_ptr<AuthenticatedSession> stored = SignInFixture::storedSession();
    EXPECT_EQ(stored ? stored->nickname() : std::nullopt, GetParam().storedNickname);
    EXPECT_TRUE(fixture.agent.receivedMessages("ferrowin/set-runtime-endpoint").empty());
}

// Acceptance replaces "earlier" with "alice". A refusal is a verdict, so it clears both the flag
// and the session. An error is no verdict: the call returns false, but the earlier sign-in stays
// as it was.
INSTANTIATE_TEST_SUITE_P(
    Cases, Verdicts,
    testing::Values(VerdictCase{"Accepted", nullptr, true, true, QStringLiteral("alice")},
                    VerdictCase{"Refused", Json{{"result", {{"authenticated", false}}}}, false, false, std::nullopt},
                    VerdictCase{"Failed", Json{{"error", {{"code", 1001}, {"message", "agent busy"}}}}, false, true,
                                QStringLiteral("earlier")}));

// The agent's own message has to reach the log, and in one line, so the failure is not reported
// again further up.
TEST(AuthManager, AFailedRequestIsOneErrorLineWithItsDescription)
{
    SignInFixture fixture(QStringLiteral("ferrowin"));
    fixture.startAgent(Json{{"methods", {{"ferrowin/authentication", {{"error", {{"code", 1001}, {"message", "agent busy"}}}}}}}});
    await(fixture.auth->doAuthFromLsp(handover(QStringLiteral("alice"))));
    const QStringList errors = fixture.errors();
    ASSERT_EQ(errors.size(), 1) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(errors.first().contains(QStringLiteral("agent busy"))) << errors.first().toStdString();
}

// The endpoint's answer is delayed by 300 ms, which opens a window to look at the state in
// between: the flag is already set, the session not yet saved.
TEST(AuthManager, CustomHostnameSetsTheEndpointBeforeTheSessionIsSaved)
{
    SignInFixture fixture(QStringLiteral("custom-hostname"));
    fixture.startAgent(Json{{"methods", {{"ferrowin/set-runtime-endpoint", {{"delayMs", 300}, {"result", {{"endpoint", "e"}}}}}}}});
    sharedUserDefaults()->set(QStringLiteral("https://acme.example.com"), &UserDefaultPreferenceKeys::customEndPoint);

    bool done = false;
    // The lambda captures nothing, because captures live in the lambda object and not in the
    // coroutine. The manager comes by value so that the coroutine keeps it alive; done is a
    // reference and has to outlive the task.
    auto signIn = [](std::shared_ptr<AuthManager> auth, bool &done) -> QCoro::Task<void> {
        const AuthHandover alice = handover(QStringLiteral("alice"));
        co_await auth->doAuthFromLsp(alice);
        done = true;
    };
    // A QCoro task starts running at once, up to its first real suspension, so the request goes
    // out without the task being awaited here.
    QCoro::Task<void> running = signIn(fixture.auth, done);
    ASSERT_TRUE(fixture.agent.waitForReceived("ferrowin/set-runtime-endpoint"));
    EXPECT_TRUE(SignInFixture::isLogin()) << "the verdict is written first";
    EXPECT_EQ(SignInFixture::storedSession(), nullptr) << "the session waits for the endpoint's answer";
    // A task can be moved but not copied. Awaiting it lets the delayed answer arrive and the
    // session be saved.
    await(std::move(running));
    ASSERT_TRUE(done);

    EXPECT_EQ(fixture.agent.receivedMessages("ferrowin/set-runtime-endpoint").front()["params"],
              (Json{{"endpoint", "https://acme.example.com"}}));
    ASSERT_TRUE(SignInFixture::storedSession());
    EXPECT_EQ(SignInFixture::storedSession()->nickname(), QStringLiteral("alice"));
    EXPECT_EQ(fixture.logged(Platform::OsLogType::Info).filter(QStringLiteral("set runtime endpoint success")).size(), 1);
}

// The endpoint is a side step: its failure changes neither the result nor the saved session, and
// it is logged at info level rather than as an error.
TEST(AuthManager, AFailedEndpointRequestStillSavesTheSession)
{
    SignInFixture fixture(QStringLiteral("custom-hostname"));
    fixture.startAgent(Json{{"methods", {{"ferrowin/set-runtime-endpoint", {{"error", {{"code", 2}, {"message", "no endpoint"}}}}}}}});
    EXPECT_TRUE(await(fixture.auth->doAuthFromLsp(handover(QStringLiteral("alice")))));
    ASSERT_TRUE(SignInFixture::storedSession());
    // The filter matches the success line and the error line alike, so a size of 1 also rules out
    // that both were written.
    const QStringList info = fixture.logged(Platform::OsLogType::Info).filter(QStringLiteral("set runtime endpoint"));
    ASSERT_EQ(info.size(), 1);
    EXPECT_TRUE(info.first().startsWith(QStringLiteral("set runtime endpoint error: "))) << info.first().toStdString();
}

// The params are compared as a whole, so an enterprise name sent to the agent would fail the case.
// The name is kept on this side, in the session and in the user defaults.
TEST(AuthManager, TheSessionKeepsTheEnterpriseNameTheAgentNeverSeesIt)
{
    SignInFixture fixture(QStringLiteral("external-link-v2"));
    fixture.startAgent();
    ASSERT_TRUE(await(fixture.auth->doAuthFromLsp(handover(QStringLiteral("alice")))));

    const std::vector<Json> sent = fixture.agent.receivedMessages("ferrowin/authentication");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(sent.front()["params"].dump()), (nlohmann::json{{"user", "uid-1"},
                                            {"token", "at-1"},
                                            {"nickname", "alice"},
                                            {"username", "login-1"},
                                            {"enterpriseId", "ent-1"},
                                            {"refreshToken", "rt-1"},
                                            {"domain", "acme.example"}}));
    const AuthenticatedSession expected(QStringLiteral("uid-1"), QStringLiteral("alice"), QStringLiteral("login-1"), QStringLiteral("at-1"),
                                        QStringLiteral("rt-1"), QStringLiteral("ent-1"), QStringLiteral("Acme Corp"),
                                        QStringLiteral("acme.example"));
    ASSERT_TRUE(SignInFixture::storedSession());
    EXPECT_EQ(*SignInFixture::storedSession(), expected);
    EXPECT_EQ(sharedUserDefaults()->value(&UserDefaultPreferenceKeys::enterpriseName), QStringLiteral("Acme Corp"));
}

TEST(AuthManager, DomainIsTheStoredSessionsEvenWhenEmptyElseTheEndpointsHost)
{
    SignInFixture fixture(QStringLiteral("custom-hostname"));
    const std::shared_ptr<AuthManager> auth = AuthManager::create({}, fixture.config);
    // With no session and no custom endpoint the host comes from the fixture's configuration,
    // which points at the loopback server.
    EXPECT_EQ(await(auth->domain()), QStringLiteral("127.0.0.1"));
    sharedUserDefaults()->set(QStringLiteral("https://acme.example.com:8443/api"), &UserDefaultPreferenceKeys::customEndPoint);
    // Of the custom endpoint just the host counts; the port 8443 and the path /api are dropped.
    EXPECT_EQ(await(auth->domain()), QStringLiteral("acme.example.com"));

    // A stored domain wins even as an empty text, so the result is empty although the custom
    // endpoint is still set.
    await(AccountKeychain().saveSession(QStringLiteral(R"({"nickname":"alice","accessToken":"at","domain":""})")));
    EXPECT_EQ(await(auth->domain()), QString());
    await(AccountKeychain().saveSession(QStringLiteral(R"({"nickname":"alice","accessToken":"at","domain":"d.example"})")));
    EXPECT_EQ(await(auth->domain()), QStringLiteral("d.example"));

    // With the session, the product configuration and the custom endpoint all taken away, no
    // source is left and the domain is empty.
    await(AccountKeychain().clearSession());
    fixture.config->setProductConfig(std::nullopt);
    sharedUserDefaults()->set(QString(), &UserDefaultPreferenceKeys::customEndPoint);
    EXPECT_EQ(await(auth->domain()), QString());
}

} // namespace
