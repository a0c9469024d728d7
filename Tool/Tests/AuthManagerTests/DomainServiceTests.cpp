#include "ManualClock.h"
#include "SignInFixture.h"

#include <AuthManager/OrvantaCloudAuthManager/OrvantaCloudAuthManager.h>
#include <AuthManager/OrvantaCloudAuthManager/Service/DomainService.h>
#include <AuthManager/OrvantaCloudAuthManager/Service/SignInError.h>
#include <Utils/HttpManager.h>

#include <Support/NamedRow.h>

namespace {

using namespace std::chrono_literals;
using TestSupport::await;
using TestSupport::CannedReply;
using TestSupport::ManualClock;
using TestSupport::SignInFixture;
using TestSupport::waitUntil;
using Json = SignInFixture::Json;

// A tick every 50 ms and a deadline of 1 s keep the cases short. Scripted delays have to fit into
// that second, or the timers stop before the expected reply is used.
const PollingTimer::Timing fast{50ms, 1s};
const Json device{{"deviceCode", "dc-1"}, {"userCode", "uc-1"}, {"verificationUriComplete", "https://sso.example.com/verify?user_code=uc-1"}};

// A timer that does not exist yet counts as not stopped, so a wait on this cannot succeed before
// login() has created the timer.
bool stopped(const PollingTimer *timer)
{
    return timer && !timer->isActive();
}

TEST(DomainService, SignsInAndStopsBothTimers)
{
    SignInFixture fixture(QStringLiteral("custom-hostname"));
    fixture.startAgent();
    fixture.server.on("POST", QStringLiteral("/auth/device"), CannedReply::json(SignInFixture::accepted(device)));
    int tokenPolls = 0;
    fixture.server.on("POST", QStringLiteral("/auth/token"), [&tokenPolls](const TestSupport::RecordedRequest &) {
        // The first poll raises the counter to 1 and gets a refresh token alone, which must not
        // end the polling. The second raises it to 2 and gets the access token and the domain.
        const Json token = ++tokenPolls < 2 ? Json{{"refreshToken", "rt-1"}}
                                            : Json{{"accessToken", "at-1"}, {"refreshToken", "rt-1"}, {"domain", "acme.example"}};
        return CannedReply::json(SignInFixture::accepted(token));
    });
    // The second account carries lastLogin, yet u1 is expected below: a fresh login takes the
    // first account, unlike the adoption of a stored session. The empty enterpriseUserName makes
    // the nickname serve as the user name too.
    fixture.server.on("GET", QStringLiteral("/accounts"),
                      CannedReply::json(SignInFixture::accepted(Json{
                          {"accounts",
                           {{{"uid", "u1"}, {"nickname", "nick"}, {"enterpriseUserName", ""}, {"enterpriseId", "e1"}, {"enterpriseName", "Acme"}},
                            {{"uid", "u2"}, {"lastLogin", true}}}}})));
    DomainService service(fixture.config, fixture.auth, fast);

    await(service.login());
    EXPECT_EQ(fixture.opener->handed, QList<QUrl>{QUrl(QString::fromStdString(device["verificationUriComplete"].get<std::string>()))});
    // The flag, the session and the two timers change at different moments of the flow, so all
    // four are awaited before anything is compared.
    ASSERT_TRUE(waitUntil([&] {
        return SignInFixture::isLogin() && SignInFixture::storedSession() && stopped(service.checkLoginStatusTimer())
            && stopped(service.getLoginAccountTimer());
    }));

    // The arguments run user id, nickname, user name, access token, refresh token, enterprise id,
    // enterprise name, domain. "nick" stands twice because of the fallback for the empty
    // enterpriseUserName.
    const AuthenticatedSession expected(QStringLiteral("u1"), QStringLiteral("nick"), QStringLiteral("nick"), QStringLiteral("at-1"),
                                        QStringLiteral("rt-1"), QStringLiteral("e1"), QStringLiteral("Acme"), QStringLiteral("acme.example"));
    EXPECT_EQ(*SignInFixture::storedSession(), expected);
    EXPECT_EQ(service.accountInfo()->uid, QStringLiteral("u1"));
    EXPECT_EQ(tokenPolls, 2);
    for (const TestSupport::RecordedRequest &request : fixture.server.requestsTo(QStringLiteral("/auth/token")))
        EXPECT_EQ(request.query().queryItemValue(QStringLiteral("deviceCode")), QStringLiteral("dc-1"));
    // The account timer may tick before the token is there. A single recorded request shows that
    // such ticks send nothing and that the first usable answer ends the polling.
    const QList<TestSupport::RecordedRequest> accounts = fixture.server.requestsTo(QStringLiteral("/accounts"));
    ASSERT_EQ(accounts.size(), 1) << "no account request before the token";
    EXPECT_EQ(accounts.first().header("Authorization"), "Bearer at-1");
    EXPECT_EQ(fixture.agent.receivedMessages("ferrowin/set-runtime-endpoint").size(), 1u);
    EXPECT_TRUE(fixture.errors().isEmpty()) << fixture.errors().join(QLatin1Char('\n')).toStdString();
}

// Each token reply takes 200 ms while the timer ticks every 50 ms, so several ticks fall into one
// open request and have to be skipped. Three polls one after another take roughly 600 ms, which
// still fits the 1 s deadline.
TEST(DomainService, ASlowServerNeverGetsTwoPollsOfOneTimerAtOnce)
{
    SignInFixture fixture(QStringLiteral("custom-hostname"));
    fixture.startAgent();
    fixture.server.on("POST", QStringLiteral("/auth/device"), CannedReply::json(SignInFixture::accepted(device)));
    fixture.server.on("POST", QStringLiteral("/auth/token"), CannedReply::delayedJson(SignInFixture::accepted(Json::object()), 200ms));
    fixture.server.on("GET", QStringLiteral("/later"), CannedReply::delayedJson("{}", 400ms));
    // Held by pointer so that the case can destroy the service while a poll is still open.
    auto service = std::make_unique<DomainService>(fixture.config, fixture.auth, fast);

    await(service->login());
    ASSERT_TRUE(waitUntil([&] { return fixture.server.requestsTo(QStringLiteral("/auth/token")).size() >= 3; }));
    EXPECT_EQ(fixture.server.mostOpenAtOnce(QStringLiteral("/auth/token")), 1);

    // A poll under way when the flow goes ends quietly when its answer comes.
    service.reset();
    // The answer to /later takes 400 ms, longer than the 200 ms of a token poll. Awaiting it keeps
    // the event loop running until the abandoned poll's answer has arrived, so an error from it
    // would be in the log by now.
    await(HttpManager::shared().getString(fixture.server.urlString(QStringLiteral("/later"))));
    EXPECT_TRUE(fixture.errors().isEmpty());
}

// Ticks still come every 50 ms of real time, but the deadline is measured on the manual clock, so
// five minutes pass without waiting. The limit itself is inclusive: at 5 min a tick polls, at 5
// min and 1 ms it stops the timer.
TEST(DomainService, TheDeadlineStopsPollingATickAtItStillPolls)
{
    SignInFixture fixture(QStringLiteral("custom-hostname"));
    fixture.startAgent();
    fixture.server.on("POST", QStringLiteral("/auth/device"), CannedReply::json(SignInFixture::accepted(device)));
    // An accepted reply without a token keeps the flow polling, so nothing but the deadline can
    // end it.
    fixture.server.on("POST", QStringLiteral("/auth/token"), CannedReply::json(SignInFixture::accepted(Json::object())));
    const ManualClock time;
    const auto started = time.now();
    DomainService service(fixture.config, fixture.auth, PollingTimer::Timing{50ms, 5min, time.clock()});
    const auto polls = [&] { return fixture.server.requestsTo(QStringLiteral("/auth/token")).size(); };

    await(service.login());
    ASSERT_TRUE(waitUntil([&] { return polls() >= 1; }));
    time.set(started + 5min);
    const qsizetype atDeadline = polls();
    ASSERT_TRUE(waitUntil([&] { return polls() > atDeadline; })) << "a tick at the deadline polls";
    EXPECT_TRUE(service.checkLoginStatusTimer()->isActive());

    time.set(started + 5min + 1ms);
    // The account timer never gets a token here, so it too has to stop by the deadline rather than
    // by success.
    ASSERT_TRUE(waitUntil([&] { return stopped(service.checkLoginStatusTimer()) && stopped(service.getLoginAccountTimer()); }));
    EXPECT_TRUE(fixture.server.requestsTo(QStringLiteral("/accounts")).isEmpty()) << "no token, no account request";
    EXPECT_TRUE(fixture.errors().isEmpty()) << "the device flow stops silently";
}

// Both poll methods can be called without login(), in which case the timers they would stop are
// null. The order matters: doPostToken() stores the token that DoGetAccount() needs for its
// request.
TEST(DomainService, PollsBeforeLoginDoTheirWorkWithoutTimers)
{
    SignInFixture fixture(QStringLiteral("custom-hostname"));
    fixture.startAgent();
    fixture.server.on("POST", QStringLiteral("/auth/token"),
                      CannedReply::json(SignInFixture::accepted(Json{{"accessToken", "at-1"}, {"domain", "acme.example"}})));
    fixture.server.on("GET", QStringLiteral("/accounts"), CannedReply::json(SignInFixture::accepted(Json{{"accounts", {{{"uid", "u1"}}}}})));
    DomainService service(fixture.config, fixture.auth, fast);

    await(service.doPostToken(QStringLiteral("dc-1")));
    ASSERT_TRUE(service.authToken());
    EXPECT_EQ(service.authToken()->accessToken, QStringLiteral("at-1"));
    await(service.DoGetAccount());
    EXPECT_EQ(service.accountInfo()->uid, QStringLiteral("u1"));
    EXPECT_EQ(SignInFixture::storedSession()->userId(), QStringLiteral("u1"));

    EXPECT_EQ(service.checkLoginStatusTimer(), nullptr);
    EXPECT_EQ(service.getLoginAccountTimer(), nullptr);
    EXPECT_TRUE(fixture.errors().isEmpty()) << fixture.errors().join(QLatin1Char('\n')).toStdString();
}

// One device reply that login cannot use, with the error it must lead to. The reply is the bare
// payload; the test wraps it with accepted().
struct UnusableCase
{
    const char *name;
    Json reply;
    SignInError::Case error;
};

using TestSupport::PrintTo;

class UnusableDeviceReplies : public testing::TestWithParam<UnusableCase>
{
};

// Goes through the manager instead of the service, because the manager turns the service's
// SignInError into the text that login() returns and into one error line.
TEST_P(UnusableDeviceReplies, FailLoginWithATextAndOpenNothing)
{
    SignInFixture fixture(QStringLiteral("custom-hostname"));
    fixture.startAgent();
    fixture.server.on("POST", QStringLiteral("/auth/device"), CannedReply::json(SignInFixture::accepted(GetParam().reply)));
    OrvantaCloudAuthManager manager(fixture.config, fixture.auth, {1h, fast});

    const std::optional<QString> text = await(manager.login());

    const QString expected = SignInError(GetParam().error).description();
    EXPECT_EQ(text, expected);
    // The text goes to the user and into the log, so the device code must not appear in it.
    EXPECT_FALSE(expected.contains(QStringLiteral("dc-1")));
    EXPECT_EQ(fixture.errors(), QStringList{expected});
    EXPECT_TRUE(fixture.opener->handed.isEmpty());
    // The manager hands out its service by a general type. The cast yields null if the
    // "custom-hostname" configuration led to another kind of service, and the assertion then ends
    // the case before the pointer is used.
    const auto *service = dynamic_cast<DomainService *>(manager.authService());
    ASSERT_TRUE(service);
    // Null rather than merely inactive: the reply is rejected before login creates the timers.
    EXPECT_EQ(service->checkLoginStatusTimer(), nullptr);
    EXPECT_EQ(service->getLoginAccountTimer(), nullptr);
}

// Copies the good reply and changes one key, so each case fails for a single reason. A null value
// removes the key, which means a key present with the value null cannot be built here.
Json deviceWith(const char *key, Json value)
{
    Json reply = device;
    if (value.is_null())
        reply.erase(key);
    else
        reply[key] = value;
    return reply;
}

// The address cases cover a missing key, an empty text, a host with a space that does not parse,
// and a well-formed address whose scheme is not a web one. The device code cases keep a good
// address, so they also show that the code is checked before the browser is opened.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnusableDeviceReplies,
    testing::Values(UnusableCase{"NoAddress", deviceWith("verificationUriComplete", nullptr), SignInError::Case::noVerificationAddress},
                    UnusableCase{"EmptyAddress", deviceWith("verificationUriComplete", ""), SignInError::Case::noVerificationAddress},
                    UnusableCase{"NotAnAddress", deviceWith("verificationUriComplete", "http://exa mple.com/"),
                                 SignInError::Case::noVerificationAddress},
                    UnusableCase{"NotAWebAddress", deviceWith("verificationUriComplete", "file:///etc/passwd"),
                                 SignInError::Case::noVerificationAddress},
                    UnusableCase{"NoDeviceCode", deviceWith("deviceCode", nullptr), SignInError::Case::noDeviceCode},
                    UnusableCase{"EmptyDeviceCode", deviceWith("deviceCode", ""), SignInError::Case::noDeviceCode}));

// An account marked lastLogin wins over its position in the list; without a marked one the first
// is taken. So u-a (false) and u-b (true) give u-b, while u-a (false) and u-c (no mark) give u-a.
TEST(DomainService, AStoredSessionIsAdoptedWithTheLastLoginAccount)
{
    SignInFixture fixture(QStringLiteral("custom-hostname"));
    fixture.startAgent();
    const Json first{{"uid", "u-a"}, {"nickname", "a"}, {"lastLogin", false}};
    const struct
    {
        Json accounts;
        const char *chosen;
    } cases[] = {
        {Json::array({first, {{"uid", "u-b"}, {"enterpriseUserName", "b-login"}, {"nickname", "b"}, {"lastLogin", true}}}), "u-b"},
        {Json::array({first, {{"uid", "u-c"}}}), "u-a"},
    };
    DomainService service(fixture.config, fixture.auth, fast);
    // Has an access token and a domain but no refresh token, to show what becomes of an absent
    // text on the way into the stored session.
    const auto session = std::make_shared<AuthenticatedSession>();
    session->setAccessToken(QStringLiteral("at-s"));
    session->setDomain(QStringLiteral("s.example"));
    // One service and one session serve both rows, so the second row also shows that an earlier
    // choice is replaced.
    for (const auto &row : cases) {
        fixture.server.on("GET", QStringLiteral("/accounts"), CannedReply::json(SignInFixture::accepted(Json{{"accounts", row.accounts}})));
        EXPECT_TRUE(await(service.doAuthFromLocal(session)));
        EXPECT_EQ(service.accountInfo()->uid, QString::fromLatin1(row.chosen));
        EXPECT_EQ(SignInFixture::storedSession()->userId(), QString::fromLatin1(row.chosen));
        EXPECT_EQ(SignInFixture::storedSession()->refreshToken(), QString()) << "an absent text is handed over empty";
    }
    EXPECT_EQ(SignInFixture::storedSession()->nickname(), QStringLiteral("a"));

    // The total is taken before the calls, so an unchanged total proves that neither a null
    // session nor one without any values reached the server.
    const qsizetype requests = fixture.server.requests().size();
    EXPECT_FALSE(await(service.doAuthFromLocal(nullptr)));
    EXPECT_FALSE(await(service.doAuthFromLocal(std::make_shared<AuthenticatedSession>())));
    EXPECT_EQ(fixture.server.requests().size(), requests) << "no session, no request";
    // Here the session is usable but the account list is empty, so there is no first account to
    // fall back on and the adoption fails.
    fixture.server.on("GET", QStringLiteral("/accounts"), CannedReply::json(SignInFixture::accepted(Json{{"accounts", Json::array()}})));
    EXPECT_FALSE(await(service.doAuthFromLocal(session)));
}

} // namespace
