/*
 * Runs the browser-link sign-in of ExternalLinkV2Service against a scripted server. login()
 * fetches a state and an address, opens the address and starts two timers: one polls for the token
 * by that state, the other asks for the account once the token and its domain are both held.
 * Further cases cover the token refresh and the adoption of a stored session, which work without
 * login(). Much of the proof lies in the error log and in the requests the server recorded, so
 * each case scripts its replies first and then waits for a visible effect.
 */
#include "ManualClock.h"
#include "SignInFixture.h"

#include <AuthManager/OrvantaCloudAuthManager/Service/ExternalLinkV2Service.h>
#include <AuthManager/OrvantaCloudAuthManager/Service/SignInError.h>

namespace {

using namespace std::chrono_literals;
using TestSupport::await;
using TestSupport::CannedReply;
using TestSupport::ManualClock;
using TestSupport::RecordedRequest;
using TestSupport::SignInFixture;
using TestSupport::waitUntil;
using Json = SignInFixture::Json;

const PollingTimer::Timing fast{50ms, 1s};
// These three texts are matched against the service's error log, so a change of wording there has
// to be made here as well.
const QString missingToken = QStringLiteral("DoGetAccount Authentication error: Missing or empty accessToken/domain");
const QString invalidToken = QStringLiteral("DoPostTokenWithState error: authtoken invalid");
const QString deadlineLine = QStringLiteral("getLoginAccount Timer cancelled: Current time exceeds the deadline");

// A browser-link sign-in against the loopback server, its state "st-1".
struct ExternalLink : SignInFixture
{
    // Scripts the replies for the state and the account, but none for /plugin/auth/token: that
    // reply is what the cases vary, and each one that needs it adds its own. A case may also
    // script a path again to replace a reply set here.
    explicit ExternalLink(PollingTimer::Timing timing = fast) : SignInFixture(QStringLiteral("external-link-v2"))
    {
        startAgent();
        server.on("POST", QStringLiteral("/plugin/auth/state"),
                  CannedReply::json(accepted(Json{{"state", "st-1"}, {"authUrl", "https://sso.example.com/login?s=1"}})));
        server.on("GET", QStringLiteral("/plugin/login/account"),
                  CannedReply::json(accepted(Json{{"uid", "u1"}, {"nickname", "nick"}, {"enterpriseUserName", "ent-login"}})));
        service = std::make_unique<ExternalLinkV2Service>(config, auth, std::move(timing));
    }

    qsizetype requestsTo(const char *path) const { return server.requestsTo(QString::fromLatin1(path)).size(); }

    // As a member of the derived struct it is destroyed before the fixture's own members, so the
    // service goes while the server and the configuration still exist.
    std::unique_ptr<ExternalLinkV2Service> service;
};

// An access token without a domain is stored in authToken() but does not count as complete. The
// poll logs invalidToken, the timer goes on, and the account request waits for the domain.
TEST(ExternalLinkV2Service, ATokenWithoutDomainIsKeptAndPolledAgain)
{
    ExternalLink link;
    int polls = 0;
    link.server.on("GET", QStringLiteral("/plugin/auth/token"), [&polls](const RecordedRequest &) {
        // Poll 1 answers without a domain, poll 2 and later ones with it.
        const Json token = ++polls < 2 ? Json{{"accessToken", "at-1"}} : Json{{"accessToken", "at-1"}, {"domain", "acme.example"}};
        return CannedReply::json(SignInFixture::accepted(token));
    });

    await(link.service->login());
    EXPECT_EQ(link.opener->handed, QList<QUrl>{QUrl(QStringLiteral("https://sso.example.com/login?s=1"))});
    ASSERT_TRUE(waitUntil([&] { return polls >= 1 && link.service->authToken(); }));
    // The second poll may already have replaced the token when the wait returns, so the
    // half-filled token is checked just when the count still stands at 1.
    if (polls == 1) {
        EXPECT_EQ(link.service->authToken()->accessToken, QStringLiteral("at-1"));
        EXPECT_EQ(link.service->authToken()->domain, std::nullopt);
    }
    ASSERT_TRUE(waitUntil([&] { return SignInFixture::storedSession() && !link.service->getLoginAccountTimer()->isActive(); }));
    EXPECT_EQ(polls, 2);
    // Exactly one line, from the first poll; the complete token of the second logs nothing.
    EXPECT_EQ(link.errors().filter(invalidToken), QStringList{invalidToken});
    EXPECT_FALSE(link.service->checkLoginStatusTimer()->isActive());

    const QList<RecordedRequest> accounts = link.server.requestsTo(QStringLiteral("/plugin/login/account"));
    ASSERT_EQ(accounts.size(), 1);
    EXPECT_EQ(accounts.first().query().queryItemValue(QStringLiteral("state")), QStringLiteral("st-1"));
    EXPECT_EQ(accounts.first().header("Authorization"), "Bearer at-1");
    EXPECT_EQ(accounts.first().header("X-Domain"), "acme.example");
    // The enterprise user name "ent-login" fills both the nickname and the user name, ahead of
    // "nick". Texts missing from the replies arrive as empty strings.
    const AuthenticatedSession expected(QStringLiteral("u1"), QStringLiteral("ent-login"), QStringLiteral("ent-login"), QStringLiteral("at-1"),
                                        QString(), QString(), QString(), QStringLiteral("acme.example"));
    EXPECT_EQ(*SignInFixture::storedSession(), expected);
    // Setting the runtime endpoint belongs to the "custom-hostname" configuration, not to this
    // one.
    EXPECT_TRUE(link.agent.receivedMessages("ferrowin/set-runtime-endpoint").empty());
}

// The token reply is held back for 300 ms while the account timer ticks every 50 ms, so about five
// ticks find no token. Each logs missingToken and sends no request.
TEST(ExternalLinkV2Service, EveryAccountTickBeforeTheTokenSaysItIsMissing)
{
    ExternalLink link;
    link.server.on("GET", QStringLiteral("/plugin/auth/token"),
                   CannedReply::delayedJson(SignInFixture::accepted(Json{{"accessToken", "at-1"}, {"domain", "acme.example"}}), 300ms));

    await(link.service->login());
    ASSERT_TRUE(waitUntil([&] { return link.errors().filter(missingToken).size() >= 2; }));
    EXPECT_EQ(link.requestsTo("/plugin/login/account"), 0);
    ASSERT_TRUE(waitUntil([&] { return SignInFixture::isLogin(); }));
    // The token timer ticked during those 300 ms as well, but it sends nothing while its first
    // request is open.
    EXPECT_EQ(link.requestsTo("/plugin/auth/token"), 1);
    EXPECT_EQ(link.errors().size(), link.errors().filter(missingToken).size()) << "nothing else went wrong";
}

// The state is passed in by hand, since no login() has fetched one. Without timers to stop, the
// two calls must still store the token, the account and the session.
TEST(ExternalLinkV2Service, PollsBeforeLoginDoTheirWorkWithoutTimers)
{
    ExternalLink link;
    link.server.on("GET", QStringLiteral("/plugin/auth/token"),
                   CannedReply::json(SignInFixture::accepted(Json{{"accessToken", "at-1"}, {"domain", "acme.example"}})));

    await(link.service->doPostTokenWithState(QStringLiteral("st-1")));
    ASSERT_TRUE(link.service->authToken());
    EXPECT_EQ(link.service->authToken()->domain, QStringLiteral("acme.example"));
    await(link.service->DoGetAccount(QStringLiteral("st-1")));
    EXPECT_EQ(link.service->accountInfo()->uid, QStringLiteral("u1"));
    EXPECT_EQ(SignInFixture::storedSession()->userId(), QStringLiteral("u1"));

    EXPECT_EQ(link.service->checkLoginStatusTimer(), nullptr);
    EXPECT_EQ(link.service->getLoginAccountTimer(), nullptr);
    EXPECT_TRUE(link.errors().isEmpty()) << link.errors().join(QLatin1Char('\n')).toStdString();
}

// The token never gets a domain, so both timers run until the deadline. One step of the manual
// clock takes them 1 ms past it.
TEST(ExternalLinkV2Service, TheAccountTimersDeadlineIsLoggedOnce)
{
    const ManualClock time;
    const auto started = time.now();
    ExternalLink link(PollingTimer::Timing{50ms, 5min, time.clock()});
    link.server.on("GET", QStringLiteral("/plugin/auth/token"), CannedReply::json(SignInFixture::accepted(Json{{"accessToken", "at-1"}})));

    await(link.service->login());
    // Two logged ticks show that the account timer was really at work before the clock moves.
    ASSERT_TRUE(waitUntil([&] { return link.errors().filter(missingToken).size() >= 2; }));
    time.set(started + 5min + 1ms);
    ASSERT_TRUE(waitUntil([&] {
        return !link.service->getLoginAccountTimer()->isActive() && !link.service->checkLoginStatusTimer()->isActive();
    }));
    // Both timers pass the deadline, yet the list holds a single line: the account timer writes it
    // once and the token timer stops without it.
    EXPECT_EQ(link.errors().filter(deadlineLine), QStringList{deadlineLine});
    EXPECT_EQ(link.requestsTo("/plugin/login/account"), 0);
}

// An empty state and a missing one are different things: "" is sent on as it is, while a reply
// without the key ends the login with noState.
TEST(ExternalLinkV2Service, AnEmptyStateIsUsedAMissingOneStartsNothing)
{
    ExternalLink link;
    link.server.on("POST", QStringLiteral("/plugin/auth/state"),
                   CannedReply::json(SignInFixture::accepted(Json{{"state", ""}, {"authUrl", "https://sso.example.com/login"}})));
    link.server.on("GET", QStringLiteral("/plugin/auth/token"), CannedReply::json(SignInFixture::accepted(Json::object())));
    await(link.service->login());
    ASSERT_TRUE(waitUntil([&] { return link.requestsTo("/plugin/auth/token") >= 1; }));
    // queryItemValue() returns an empty text for an absent item too, so hasQueryItem() is needed
    // to tell an empty state from none.
    EXPECT_TRUE(link.server.requestsTo(QStringLiteral("/plugin/auth/token")).first().query().hasQueryItem(QStringLiteral("state")));

    ExternalLink other;
    other.server.on("POST", QStringLiteral("/plugin/auth/state"),
                    CannedReply::json(SignInFixture::accepted(Json{{"authUrl", "https://sso.example.com/login"}})));
    try {
        await(other.service->login());
        // Reached only if login() returns normally; without this line a missing exception would go
        // unnoticed.
        ADD_FAILURE() << "no state, no sign-in";
    } catch (const SignInError &error) {
        EXPECT_EQ(error.errorCase(), SignInError::Case::noState);
    }
    // The state is checked before the address is opened and before the timers are created, so a
    // failed login leaves nothing running.
    EXPECT_TRUE(other.opener->handed.isEmpty());
    EXPECT_EQ(other.service->checkLoginStatusTimer(), nullptr);
}

// Values with a 9 and "at-old" come from the stored session, which lets a case tell them from the
// values of a refresh reply. The refresh token is left to the caller, and an empty one stands for
// a session that cannot be renewed.
std::shared_ptr<AuthenticatedSession> sessionWithRefreshToken(const QString &refreshToken)
{
    return std::make_shared<AuthenticatedSession>(QStringLiteral("u9"), QStringLiteral("nick-9"), QStringLiteral("login-9"),
                                                  QStringLiteral("at-old"), refreshToken, QStringLiteral("e9"), QStringLiteral("Acme"),
                                                  QStringLiteral("d9.example"));
}

// Both tokens are taken from the reply, everything else from the session. That includes the
// domain: the reply says "x.example", but "d9.example" is handed over.
TEST(ExternalLinkV2Service, ARefreshHandsOverTheRenewedTokensWithTheSessionsNames)
{
    ExternalLink link;
    link.server.on("POST", QStringLiteral("/plugin/auth/token/refresh"),
                   CannedReply::json(SignInFixture::accepted(Json{{"accessToken", "at-new"}, {"refreshToken", "rt-new"}, {"domain", "x.example"}})));

    await(link.service->refreshToken(sessionWithRefreshToken(QStringLiteral("rt-old"))));

    const QList<RecordedRequest> refreshes = link.server.requestsTo(QStringLiteral("/plugin/auth/token/refresh"));
    ASSERT_EQ(refreshes.size(), 1);
    EXPECT_EQ(refreshes.first().header("X-Refresh-Token"), "rt-old");
    const std::vector<Json> sent = link.agent.receivedMessages("ferrowin/authentication");
    ASSERT_EQ(sent.size(), 1u);
    // Dumping and parsing again gives a plain nlohmann::json, whose objects compare equal whatever
    // order their keys were sent in.
    EXPECT_EQ(nlohmann::json::parse(sent.front()["params"].dump()),
              (nlohmann::json{{"user", "u9"}, {"token", "at-new"}, {"nickname", "nick-9"}, {"username", "login-9"},
                              {"enterpriseId", "e9"}, {"refreshToken", "rt-new"}, {"domain", "d9.example"}}));
    EXPECT_EQ(SignInFixture::storedSession()->refreshToken(), QStringLiteral("rt-new"));
    EXPECT_EQ(link.service->authToken(), std::nullopt) << "a refresh changes nothing of the flow";
}

// A session without a refresh token is turned away before any request. A reply whose refresh token
// is empty costs one request, but then neither token is handed to the agent and no error is
// logged.
TEST(ExternalLinkV2Service, ARefreshWithoutBothTokensHandsNothingOver)
{
    ExternalLink link;
    link.server.on("POST", QStringLiteral("/plugin/auth/token/refresh"),
                   CannedReply::json(SignInFixture::accepted(Json{{"accessToken", "at-new"}, {"refreshToken", ""}})));
    await(link.service->refreshToken(sessionWithRefreshToken(QString())));
    EXPECT_EQ(link.requestsTo("/plugin/auth/token/refresh"), 0) << "no refresh token, no request";

    await(link.service->refreshToken(sessionWithRefreshToken(QStringLiteral("rt-old"))));
    // The first call sent nothing, so this one request belongs to the second call.
    EXPECT_EQ(link.requestsTo("/plugin/auth/token/refresh"), 1);
    EXPECT_TRUE(link.agent.receivedMessages("ferrowin/authentication").empty());
    EXPECT_TRUE(link.errors().isEmpty());
}

// There is no fallback to the first account here, unlike in DomainService: with a marked false and
// b unmarked nothing is chosen, and the adoption fails without telling the agent.
TEST(ExternalLinkV2Service, AStoredSessionNeedsALastLoginAccount)
{
    ExternalLink link;
    const auto session = sessionWithRefreshToken(QStringLiteral("rt"));
    link.server.on("GET", QStringLiteral("/plugin/accounts"),
                   CannedReply::json(SignInFixture::accepted(Json{{"accounts", {{{"uid", "a"}, {"lastLogin", false}}, {{"uid", "b"}}}}})));
    EXPECT_FALSE(await(link.service->doAuthFromLocal(session)));
    EXPECT_EQ(link.service->accountInfo(), std::nullopt);
    EXPECT_TRUE(link.agent.receivedMessages("ferrowin/authentication").empty());

    // Marking b is the one difference from the reply above, and it is enough for the same session
    // to be adopted.
    link.server.on("GET", QStringLiteral("/plugin/accounts"),
                   CannedReply::json(SignInFixture::accepted(Json{{"accounts", {{{"uid", "a"}, {"lastLogin", false}}, {{"uid", "b"}, {"lastLogin", true}}}}})));
    EXPECT_TRUE(await(link.service->doAuthFromLocal(session)));
    EXPECT_EQ(link.service->accountInfo()->uid, QStringLiteral("b"));
}

} // namespace
