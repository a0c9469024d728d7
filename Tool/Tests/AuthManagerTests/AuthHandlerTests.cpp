/*
 * Drives the sign-in calls against a local HTTP server and checks what goes out and what comes
 * back. One table lists the calls with the request each must make; it serves both the test of
 * paths, queries and headers and the test that a clear-text endpoint is refused. The other tests
 * feed canned replies and compare the error text, which names the call, the URL and the cause.
 * Rejected replies may be quoted there, but without their credentials.
 */
#include "SignInFixture.h"

#include <AuthManager/AuthHandler.h>
#include <Utils/CustomSimpleError.h>
#include <Utils/HttpManager.h>

#include <functional>

#include <Support/NamedRow.h>

namespace {

using TestSupport::await;
using TestSupport::CannedReply;
using TestSupport::RecordedRequest;
using TestSupport::SignInFixture;
using Json = SignInFixture::Json;

using Operation = std::function<QCoro::Task<void>(AuthHandler &)>;

// Brings calls with different results to the one task type of the table. The task is a value
// parameter and so lives in the coroutine's frame until it is done; an error thrown by it passes
// through to the caller.
template<typename T>
QCoro::Task<void> discard(QCoro::Task<T> task)
{
    co_await std::move(task);
}

// One call of the sign-in interface and the request it must make.
struct Call
{
    // Also the word the handler's error text begins with, which the refusal test compares.
    // Renaming it breaks that test.
    const char *name;
    Operation run;
    QByteArray method;
    QString path;             // for external-link-v2
    QString otherPath;        // for the other login types
    // The values as they read after decoding.
    QMap<QString, QString> query;
    // Complete for the four header names the test looks at: a name that is not listed here must be
    // absent from the request.
    QMap<QByteArray, QByteArray> headers;
};

using TestSupport::PrintTo;

// The host of the fixture's server, expected as X-Domain where a call that sends this header is
// not given a domain of its own.
const QByteArray localHost = "127.0.0.1";

// Four of the calls use the same path for each login type; GetAccountsAsync, postToken and
// refreshToken have a path of their own under external-link-v2. The state "st 1&x" holds a blank
// and an ampersand, so it would arrive as "st 1" and a stray "x" if it were not encoded.
std::vector<Call> calls()
{
    return {
        {"GetAuthStateDataAsync", [](AuthHandler &h) { return discard(h.GetAuthStateDataAsync()); }, "POST",
         "/plugin/auth/state", "/plugin/auth/state", {{"platform", "xcode"}}, {}},
        {"GetTokenWithState", [](AuthHandler &h) { return discard(h.GetTokenWithState(QStringLiteral("st 1&x"))); }, "GET",
         "/plugin/auth/token", "/plugin/auth/token", {{"state", "st 1&x"}}, {{"X-Domain", localHost}}},
        {"GetLoginAccount",
         [](AuthHandler &h) { return discard(h.GetLoginAccount(QStringLiteral("st-2"), QStringLiteral("at-2"), QStringLiteral("d.example"))); },
         "GET", "/plugin/login/account", "/plugin/login/account", {{"state", "st-2"}},
         {{"Authorization", "Bearer at-2"}, {"X-Domain", "d.example"}}},
        {"GetAccountsAsync", [](AuthHandler &h) { return discard(h.GetAccountsAsync(QStringLiteral("at-3"))); }, "GET",
         "/plugin/accounts", "/accounts", {}, {{"Authorization", "Bearer at-3"}, {"X-Domain", localHost}}},
        {"postDevice", [](AuthHandler &h) { return discard(h.postDevice()); }, "POST", "/auth/device", "/auth/device", {}, {}},
        {"postToken", [](AuthHandler &h) { return discard(h.postToken(QStringLiteral("dc-4"))); }, "POST", "/plugin/auth/token",
         "/auth/token", {{"deviceCode", "dc-4"}}, {}},
        {"refreshToken", [](AuthHandler &h) { return discard(h.refreshToken(QStringLiteral("rt-5"))); }, "POST",
         "/plugin/auth/token/refresh", "/auth/token/refresh", {}, {{"X-Refresh-Token", "rt-5"}, {"X-Domain", localHost}}},
    };
}

class RequestsPerLoginType : public testing::TestWithParam<const char *>
{
};

TEST_P(RequestsPerLoginType, CarryTheirPathQueryAndHeaders)
{
    const QString type = QString::fromLatin1(GetParam());
    SignInFixture fixture(type);
    AuthHandler handler(fixture.config, AuthManager::create({}, fixture.config));
    // The other two login types share the second path of the table.
    const bool externalLink = type == QLatin1String("external-link-v2");
    for (const Call &call : calls()) {
        const QString path = externalLink ? call.path : call.otherPath;
        // An accepted reply with an empty data object is enough for each call to succeed; a
        // rejected one would throw out of the await below.
        fixture.server.on(call.method, path, CannedReply::json(SignInFixture::accepted(Json::object())));
        const qsizetype before = fixture.server.requests().size();
        await(call.run(handler));

        const QList<RecordedRequest> requests = fixture.server.requests();
        // Exactly one request per call, so a retry or an extra lookup fails the test. It must be
        // an assertion that stops, because last needs a list that is not empty.
        ASSERT_EQ(requests.size(), before + 1) << call.name;
        const RecordedRequest &request = requests.last();
        EXPECT_EQ(request.method, call.method) << call.name;
        EXPECT_EQ(request.path(), path) << call.name;
        QMap<QString, QString> query;
        // Decoding both names and values makes the comparison independent of how the blank and the
        // ampersand were escaped.
        for (const auto &[name, value] : request.query().queryItems(QUrl::FullyDecoded))
            query.insert(name, value);
        EXPECT_EQ(query, call.query) << call.name;
        // Absence is checked as well as presence. Content-Type is in none of the table's entries
        // and must therefore never be sent, which goes with the empty body checked below.
        for (const QByteArray name : {"Authorization", "X-Domain", "X-Refresh-Token", "Content-Type"}) {
            const auto expected = call.headers.constFind(name);
            EXPECT_EQ(request.hasHeader(name), expected != call.headers.cend()) << call.name << " " << name.toStdString();
            if (expected != call.headers.cend()) {
                EXPECT_EQ(request.header(name), *expected) << call.name;
            }
        }
        EXPECT_TRUE(request.body.isEmpty()) << call.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Types, RequestsPerLoginType, testing::Values("external-link-v2", "ferrowin", "custom-hostname"));

TEST(AuthHandler, WithoutConfigurationQuotesTheBarePathAndSendsNothing)
{
    SignInFixture fixture(QStringLiteral("custom-hostname"));
    // Taken away after the fixture has set it up, so the handler has no endpoint to put in front
    // of the path.
    fixture.config->setProductConfig(std::nullopt);
    AuthHandler handler(fixture.config, AuthManager::create({}, fixture.config));
    try {
        await(handler.GetAccountsAsync(QStringLiteral("at")));
        FAIL() << "no endpoint, no request";
    } catch (const CustomSimpleError &error) {
        // The login type is custom-hostname, so the path is /accounts and not the one under
        // /plugin.
        EXPECT_TRUE(error.description().startsWith(QStringLiteral("GetAccountsAsync error, url: /accounts, error: "))) << error.what();
    }
    EXPECT_TRUE(fixture.server.requests().isEmpty());
}

struct ReplyCase
{
    // Tells the cases apart for a reader; the test itself does not look at it.
    const char *name;
    CannedReply reply;
    // The text after "<prefix><url>, error: "; empty: the call succeeds.
    QString cause;
};

class Replies : public testing::TestWithParam<ReplyCase>
{
};

// The HTTP status, the code and the presence of data all have to be right. The call either fills
// the result or leaves an error text, and the cause of the case decides which one is compared.
TEST_P(Replies, AreAcceptedOnlyWithCodeZeroAndData)
{
    SignInFixture fixture(QStringLiteral("external-link-v2"));
    fixture.server.on("POST", QStringLiteral("/plugin/auth/state"), GetParam().reply);
    AuthHandler handler(fixture.config, AuthManager::create({}, fixture.config));
    const QString url = fixture.server.urlString(QStringLiteral("/plugin/auth/state"));
    const QString prefix = QStringLiteral("GetAuthStateDataAsync error, url: ");

    // Keeps what is printed during the call out of the test's output; the captured text is
    // dropped. A capture has to be ended before the next one may start, so the early return comes
    // after that.
    testing::internal::CaptureStdout();
    std::optional<AuthStateData> result;
    QString text;
    try {
        result = await(handler.GetAuthStateDataAsync());
    } catch (const CustomSimpleError &error) {
        text = error.description();
    }
    testing::internal::GetCapturedStdout();

    if (GetParam().cause.isEmpty()) {
        // If the call failed after all, the result is still empty and the comparison fails.
        EXPECT_EQ(result, (AuthStateData{QStringLiteral("st-1"), QStringLiteral("https://sso.example.com/login")}));
        return;
    }
    // A %1 stands for the prefix and URL, so a refused reply names them twice: once in front of
    // the whole text and once in its cause. The cause for a bad HTTP status has no %1, and arg
    // would warn about a text without a place for its argument.
    const QString cause = GetParam().cause.contains(QLatin1String("%1")) ? GetParam().cause.arg(prefix + url) : GetParam().cause;
    EXPECT_EQ(text, prefix + url + QStringLiteral(", error: ") + cause);
}

// The quoted response is written anew from the decoded reply, not copied: requestId moves behind
// data, and the state is left out. A reply that is not JSON, or has a member of the wrong type,
// decodes to nothing and is quoted as null. Status 500 fails even though its body has code 0 and
// data.
INSTANTIATE_TEST_SUITE_P(
    Cases, Replies,
    testing::Values(
        ReplyCase{"CodeZeroWithData",
                  CannedReply::json(R"({"code":0,"msg":"anything","data":{"state":"st-1","authUrl":"https://sso.example.com/login"}})"), {}},
        ReplyCase{"CodeZeroWithoutData", CannedReply::json(R"({"code":0,"msg":"ok"})"), R"(%1, response: {"code":0,"msg":"ok"})"},
        ReplyCase{"CodeOne", CannedReply::json(R"({"code":1,"data":{"state":"st-1","authUrl":"https://a.example"}})"),
                  R"(%1, response: {"code":1,"data":{"authUrl":"https://a.example"}})"},
        ReplyCase{"NoCode", CannedReply::json(R"({"requestId":"r","data":{"authUrl":"https://a.example"}})"),
                  R"(%1, response: {"data":{"authUrl":"https://a.example"},"requestId":"r"})"},
        ReplyCase{"NotJson", CannedReply::json("<html>busy</html>"), QStringLiteral("%1, response: null")},
        ReplyCase{"MemberOfWrongType", CannedReply::json(R"({"code":0,"data":{"authUrl":5}})"), QStringLiteral("%1, response: null")},
        ReplyCase{"Status500", CannedReply::json(R"({"code":0,"data":{}})", 500),
                  QStringLiteral("http response error, code: 500, desc: Internal Server Error")}));

TEST(AuthHandler, AnUnauthorizedDeviceRequestNamesTheStatus)
{
    SignInFixture fixture(QStringLiteral("custom-hostname"));
    fixture.server.on("POST", QStringLiteral("/auth/device"), CannedReply::withStatus(401));
    AuthHandler handler(fixture.config, AuthManager::create({}, fixture.config));
    const QString url = fixture.server.urlString(QStringLiteral("/auth/device"));
    try {
        await(handler.postDevice());
        FAIL() << "a 401 fails";
    } catch (const CustomSimpleError &error) {
        // A bad status is reported with its code and reason phrase, and the prefix appears once,
        // unlike for a reply whose content is refused.
        EXPECT_EQ(error.description(), QStringLiteral("postDevice error, url: ") + url
                                           + QStringLiteral(", error: http response error, code: 401, desc: Unauthorized"));
    }
}

TEST(AuthHandler, RefusesAClearTextEndpointBeforeAnyRequest)
{
    // An address of this machine that is not one of the loopback names: the request would reach
    // the server (the HTTP client shows it does), so only the refusal keeps the credentials home.
    TestSupport::LoopbackHttpServer probe;
    // The IPv4 loopback address in its IPv6-mapped form, with the probe's port, so the sign-in
    // calls are directed at the probe.
    SignInFixture fixture(QStringLiteral("external-link-v2"), QStringLiteral("[::ffff:127.0.0.1]:%1").arg(probe.port()));
    probe.on("GET", QStringLiteral("/reachable"), CannedReply::withStatus(200, "yes"));
    // Without this step an empty request list would prove nothing, as the address might simply be
    // unreachable.
    ASSERT_EQ(await(HttpManager::shared().getString(QStringLiteral("http://[::ffff:127.0.0.1]:%1/reachable").arg(probe.port()))),
              QStringLiteral("yes"));
    // Counted after the reachability request, which is itself in the list.
    const qsizetype before = probe.requests().size();

    AuthHandler handler(fixture.config, AuthManager::create({}, fixture.config));
    for (const Call &call : calls()) {
        try {
            await(call.run(handler));
            ADD_FAILURE() << call.name << " was sent";
        } catch (const CustomSimpleError &error) {
            // The cause is compared as well, so a call that failed for another reason, such as a
            // missing route on the probe, does not pass.
            EXPECT_TRUE(error.description().contains(QStringLiteral(", error: sign-in endpoint refused: credentials are sent only over https")))
                << error.what();
            EXPECT_TRUE(error.description().startsWith(QString::fromLatin1(call.name) + QStringLiteral(" error, url: http://[::ffff:127.0.0.1]:")))
                << error.what();
        }
    }
    // The refusal must come before the connection is used: a request that is sent and then
    // reported as refused would raise this count.
    EXPECT_EQ(probe.requests().size(), before);
}

TEST(AuthHandler, RejectedRepliesNeverQuoteCredentials)
{
    SignInFixture fixture(QStringLiteral("external-link-v2"));
    // Values that begin with "secret" must never reach an error text, those that begin with
    // "shown" must. Each reply below has at least one of both, so the test also notices when the
    // reply is not quoted at all.
    const Json token{{"accessToken", "secret-at"}, {"refreshToken", "secret-rt"}, {"domain", "shown.example"}};
    const struct
    {
        QByteArray method;
        QString path;
        Json data;
    } rejected[] = {
        {"POST", QStringLiteral("/plugin/auth/token"), token},
        {"GET", QStringLiteral("/plugin/auth/token"), token},
        {"POST", QStringLiteral("/plugin/auth/token/refresh"), token},
        {"POST", QStringLiteral("/auth/device"), Json{{"deviceCode", "secret-dc"}, {"userCode", "shown-uc"}}},
        {"POST", QStringLiteral("/plugin/auth/state"), Json{{"state", "secret-state"}, {"authUrl", "https://shown.example"}}},
    };
    // Code 7 makes each reply a rejected one although its data is complete.
    for (const auto &reply : rejected)
        fixture.server.on(reply.method, reply.path, CannedReply::json(Json{{"code", 7}, {"data", reply.data}}.dump().c_str()));
    AuthHandler handler(fixture.config, AuthManager::create({}, fixture.config));

    // The arguments are secret too. The device code and the state travel in the query, so the URL
    // in the error text must not carry them either.
    const Operation operations[] = {
        [](AuthHandler &h) { return discard(h.postToken(QStringLiteral("secret-dc"))); },
        [](AuthHandler &h) { return discard(h.GetTokenWithState(QStringLiteral("secret-state"))); },
        [](AuthHandler &h) { return discard(h.refreshToken(QStringLiteral("secret-rt"))); },
        [](AuthHandler &h) { return discard(h.postDevice()); },
        [](AuthHandler &h) { return discard(h.GetAuthStateDataAsync()); },
    };
    for (const Operation &operation : operations) {
        try {
            await(operation(handler));
            ADD_FAILURE() << "a code other than 0 fails";
        } catch (const CustomSimpleError &error) {
            EXPECT_TRUE(error.description().contains(QStringLiteral("shown"))) << error.what();
            EXPECT_FALSE(error.description().contains(QStringLiteral("secret"))) << error.what();
        }
    }
}

} // namespace
