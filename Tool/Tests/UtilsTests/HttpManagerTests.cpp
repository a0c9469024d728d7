/*
 * Drives HttpManager through requests to an HTTP server living in the test itself and checks both
 * ends: what the server recorded and what the caller got back. A test registers a canned reply for
 * a method and path, calls the manager, and lets await run the returned task to its result or its
 * exception. Two helpers turn an expected exception into a value that can be compared. The tests
 * on cancelling, time-outs and refused replies also read the manager's count of running tasks,
 * where an entry left behind would show. A reply has to be registered before the request that
 * needs it starts.
 */
#include <Support/AwaitHelpers.h>
#include <Support/HttpSupport/HttpManagerTestAccess.h>
#include <Support/HttpSupport/LoopbackHttpServer.h>
#include <Utils/CustomSimpleError.h>
#include <Utils/HttpManager.h>
#include <Utils/NetworkError.h>

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>

#include <thread>

using TestSupport::await;
using TestSupport::CannedReply;
using TestSupport::LoopbackHttpServer;
using TestSupport::RecordedRequest;
using namespace std::chrono_literals;

namespace {

// Stands for the record inside an envelope's "data" member. The two functions below are found by
// nlohmann through argument-dependent lookup, so they must stay in the same namespace as this
// type.
struct Payload
{
    QString name;
};

void from_json(const nlohmann::json &j, Payload &payload)
{
    // at() throws when "name" is missing, which is what makes the envelope
    // {"code":0,"data":{"other":1}} fail to decode instead of yielding an empty name.
    j.at("name").get_to(payload.name);
}

void to_json(nlohmann::json &j, const Payload &payload)
{
    j = nlohmann::json{{"name", payload.name}};
}

// Runs the task to its end and gives the description of the CustomSimpleError it threw. A task
// that succeeds gives the marker "<no error>", which equals none of the expected texts, so a
// missing failure shows up in the comparison. An exception of another type passes through and
// fails the test.
template<typename T>
QString failureText(QCoro::Task<T> task)
{
    try {
        await(std::move(task));
    } catch (const CustomSimpleError &error) {
        return error.description();
    }
    return QStringLiteral("<no error>");
}

// Counterpart of failureText for tests that compare error codes rather than texts. The error is
// copied out of the handler, so it outlives the task. An empty result means the task succeeded, so
// callers assert on it before they read code().
template<typename T>
std::optional<NetworkError> networkFailure(QCoro::Task<T> task)
{
    try {
        await(std::move(task));
    } catch (const NetworkError &error) {
        return error;
    }
    return std::nullopt;
}

class HttpManagerTest : public testing::Test
{
protected:
    // Declared before the manager, so it is destroyed after it: the manager never outlives the
    // server its requests go to. Each test gets a fresh pair, so neither replies nor recorded
    // requests carry over.
    LoopbackHttpServer server;
    HttpManager manager;
};

} // namespace

TEST_F(HttpManagerTest, StatusesInsideTwoHundredsPassAndOthersFailWithCodeAndReasonPhrase)
{
    struct Case
    {
        int status;
        QString failure; // empty when the request succeeds
    };
    // The rows sit on both sides of the range: 200 and 299 pass, 199 and 300 fail. For 418 and 199
    // the expected phrase is that of the whole class, "Client Error" and "Informational", not one
    // of the code's own.
    const Case cases[] = {
        {200, {}},
        {204, {}},
        {299, {}},
        {300, "http response error, code: 300, desc: Multiple Choices"},
        {404, "http response error, code: 404, desc: Not Found"},
        {500, "http response error, code: 500, desc: Internal Server Error"},
        {418, "http response error, code: 418, desc: Client Error"},
        {199, "http response error, code: 199, desc: Informational"},
    };
    for (const Case &c : cases) {
        const QString path = QStringLiteral("/status/%1").arg(c.status);
        // HTTP allows no body in a 204 reply, so that row gets an empty one. Each status has its
        // own path, so the rows cannot receive one another's reply.
        server.on("GET", path, CannedReply::withStatus(c.status, c.status == 204 ? QByteArray() : "body"));
        if (c.failure.isEmpty()) {
            const HttpResult result = await(manager.get(server.urlString(path)));
            EXPECT_EQ(result.response.statusCode, c.status);
        } else {
            EXPECT_EQ(failureText(manager.get(server.urlString(path))), c.failure);
        }
    }
}

TEST_F(HttpManagerTest, EmptyNoContentReplyGivesEmptyResults)
{
    server.on("GET", "/empty", CannedReply::withStatus(204));
    // Qt compares a null and an empty QString as equal, so this accepts either.
    EXPECT_EQ(await(manager.getString(server.urlString("/empty"))), QString());
    EXPECT_TRUE(await(manager.getBytes(server.urlString("/empty"))).empty());
    EXPECT_EQ(await(manager.getStream(server.urlString("/empty")))->readAll(), QByteArray());
    // An empty body is not a JSON document, so the envelope comes back empty and a decoding
    // failure may be printed. The capture keeps that line out of the test's output; what it holds
    // is dropped, as the wording is checked elsewhere.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(await(manager.getJsonResponse<Payload>(server.urlString("/empty"))));
    testing::internal::GetCapturedStdout();
}

TEST_F(HttpManagerTest, BodyReadsAsTextBytesAndStream)
{
    server.on("GET", "/text", CannedReply::withStatus(200, "héllo"));
    // The byte 0xff occurs nowhere in valid UTF-8. Read as text, the whole body therefore gives an
    // empty string, not a partial one with replacement characters, while bytes and stream hand
    // over all five bytes unchanged.
    server.on("GET", "/binary", CannedReply::withStatus(200, QByteArray("\xff\xfe ok", 5)));
    EXPECT_EQ(await(manager.getString(server.urlString("/text"))), QStringLiteral("héllo"));
    EXPECT_EQ(await(manager.getString(server.urlString("/binary"))), QString()) << "not UTF-8";
    EXPECT_EQ(await(manager.getBytes(server.urlString("/binary"))), (std::vector<std::uint8_t>{0xff, 0xfe, ' ', 'o', 'k'}));
    EXPECT_EQ(await(manager.getStream(server.urlString("/binary")))->readAll(), QByteArray("\xff\xfe ok", 5));

    // The same path now has a reply for each method, and the GET reply stays in place. The two
    // calls below that pass no body show that the body argument may be left out.
    server.on("POST", "/text", CannedReply::withStatus(200, "posted"));
    EXPECT_EQ(await(manager.postString(server.urlString("/text"), "{}")), QStringLiteral("posted"));
    EXPECT_EQ(await(manager.postBytes(server.urlString("/text"))).size(), 6u);
    EXPECT_EQ(await(manager.postStream(server.urlString("/text")))->readAll(), QByteArray("posted"));
}

TEST_F(HttpManagerTest, QueryParametersFollowTheItemsTheAddressAlreadyHas)
{
    // The order b before a must survive: items already in the address are not sorted.
    EXPECT_EQ(HttpManager::urlString("http://h/p?b=2&a=1", {}), "http://h/p?b=2&a=1");
    // Without parameters the text is not even parsed.
    EXPECT_EQ(HttpManager::urlString("not a url at all", {}), "not a url at all");

    server.on("GET", "/query", CannedReply::withStatus(200));
    // The parameters are written m before c but must arrive as c=y&m=x, sorted by name. The
    // address's own z=26&a=1 stays in front in its own order, so only the added items are sorted.
    await(manager.get(server.urlString("/query?z=26&a=1"), {{"m", "x"}, {"c", "y"}}));
    const QList<RecordedRequest> requests = server.requestsTo("/query");
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.first().target, "/query?z=26&a=1&c=y&m=x");
}

// Checked on the request line as it came on the wire and decoded by hand: a decoder that treats
// "%41" in a value as an escape would hide exactly the fault this looks for.
TEST_F(HttpManagerTest, ParameterNamesAndValuesReachTheServerExactlyAsGiven)
{
    struct Case
    {
        QString name;
        QString value;
        QByteArray onTheWire; // empty where only the round trip is checked
    };
    // In the first row the percent sign itself becomes %25, so "%41" travels as "%2541" and cannot
    // be read as "A"; "#" becomes %23 and "é" its two UTF-8 bytes, %C3%A9. A space must be sent as
    // %20 and a plus as %2B, since some servers read a bare plus as a space.
    const Case cases[] = {
        {"k", "d%41#é", "k=d%2541%23%C3%A9"},
        {"n%41", "100%", "n%2541=100%25"},
        {"plus", "a+b c", "plus=a%2Bb%20c"},
        {"pair", "x&y=1", "pair=x%26y%3D1"},
        {"bad escape", "%zz%", {}},
        {"delimiters", "/?:@!$'()*,;[]", {}},
        {"名", "值 😀", {}},
    };
    // All names are distinct, so no row overwrites another and the number of items sent can be
    // compared with the number of rows. The items need not arrive in the order of the rows, so
    // they are looked up by name further down.
    HttpManager::TextMap parameters;
    for (const Case &c : cases)
        parameters.insert(c.name, c.value);
    server.on("GET", "/query", CannedReply::withStatus(200));
    await(manager.get(server.urlString("/query?own=1"), parameters));

    const QByteArray target = server.requestsTo("/query").last().target;
    // Has to stop the test on failure, because the next line cuts off this prefix by its length
    // alone.
    ASSERT_TRUE(target.startsWith("/query?own=1&")) << target.constData();
    // Splitting at "&" works only if every "&" inside a value was escaped. A bare one in the value
    // "x&y=1" would produce an extra item and fail the count below.
    const QList<QByteArray> items = target.mid(qsizetype(strlen("/query?own=1&"))).split('&');
    ASSERT_EQ(items.size(), qsizetype(std::size(cases)));
    // Accepts unreserved characters and escapes with upper-case hex digits, nothing else.
    // Delimiters that may legally stand bare in a query, such as "/" or "?", must therefore be
    // escaped too.
    const QRegularExpression escapedOnly(QStringLiteral("^([A-Za-z0-9._~-]|%[0-9A-F]{2})*$"));
    QMap<QString, QString> received;
    for (const QByteArray &item : items) {
        // Exactly two parts means one "=" in each item, so one inside a name or value must have
        // been escaped.
        const QList<QByteArray> nameAndValue = item.split('=');
        ASSERT_EQ(nameAndValue.size(), 2) << item.constData();
        for (const QByteArray &part : nameAndValue)
            EXPECT_TRUE(escapedOnly.match(QString::fromLatin1(part)).hasMatch()) << item.constData();
        received.insert(QString::fromUtf8(QByteArray::fromPercentEncoding(nameAndValue[0])),
                        QString::fromUtf8(QByteArray::fromPercentEncoding(nameAndValue[1])));
    }
    for (const Case &c : cases) {
        // value() gives an empty string for a name that never arrived. No row has an empty value,
        // so a lost parameter cannot pass for a received one.
        EXPECT_EQ(received.value(c.name), c.value) << c.name.toStdString();
        if (!c.onTheWire.isEmpty()) {
            EXPECT_TRUE(items.contains(c.onTheWire)) << c.onTheWire.constData() << " in " << target.constData();
        }
    }
}

TEST_F(HttpManagerTest, PostSendsBodyAndJsonContentTypeOnlyForANonEmptyBody)
{
    server.on("POST", "/post", CannedReply::withStatus(200));
    struct Case
    {
        std::optional<QString> body;
        bool sendsBody;
    };
    // A missing body and a present but empty one must look the same on the wire: no body and no
    // content type.
    const Case cases[] = {{std::nullopt, false}, {QString(), false}, {QStringLiteral("{}"), true}};
    for (const Case &c : cases) {
        // A query on the address makes Qt's post() invent a form content type; it must not.
        await(manager.post(server.urlString("/post"), c.body, {{"p", "1"}}));
        // All rows post to the same path, so the latest recorded request is the one this row sent.
        const RecordedRequest request = server.requestsTo("/post").last();
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.query().queryItemValue("p"), "1");
        if (c.sendsBody) {
            EXPECT_EQ(request.body, "{}");
            // Comparing the whole list also shows that the header was sent exactly once.
            EXPECT_EQ(request.headerValues("Content-Type"), QList<QByteArray>{"application/json; charset=utf-8"});
        } else {
            EXPECT_TRUE(request.body.isEmpty());
            EXPECT_FALSE(request.hasHeader("Content-Type")) << request.header("Content-Type").constData();
        }
    }
}

TEST_F(HttpManagerTest, CallersContentTypeReplacesTheDefaultAndOtherHeadersAreSent)
{
    server.on("POST", "/post", CannedReply::withStatus(200));
    server.on("GET", "/get", CannedReply::withStatus(200));
    // The name is given in lower case on purpose of the check: header names ignore case, so it
    // must still displace the default "Content-Type". The list comparison below would show two
    // values if the default had been added beside it.
    await(manager.post(server.urlString("/post"), "{\"a\":1}", {}, {{"content-type", "application/vnd.x+json"}, {"X-Trace", "t1"}}));
    const RecordedRequest post = server.requestsTo("/post").last();
    EXPECT_EQ(post.headerValues("Content-Type"), QList<QByteArray>{"application/vnd.x+json"});
    EXPECT_EQ(post.header("X-Trace"), "t1");
    EXPECT_EQ(post.body, "{\"a\":1}");

    await(manager.get(server.urlString("/get"), {}, {{"Authorization", "Bearer abc"}, {"X-Refresh-Token", "r"}}));
    const RecordedRequest get = server.requestsTo("/get").last();
    EXPECT_EQ(get.method, "GET");
    EXPECT_EQ(get.header("Authorization"), "Bearer abc");
    EXPECT_EQ(get.header("X-Refresh-Token"), "r");
    EXPECT_TRUE(get.body.isEmpty());
}

TEST_F(HttpManagerTest, EnvelopeDecodesPresentMembersAndRejectsWrongTypes)
{
    struct Case
    {
        QByteArray body;
        bool decodes;
        std::optional<std::int64_t> code;
        bool hasMsg;
        bool hasRequestId;
        bool hasData;
    };
    // A null member counts as absent and unknown members are ignored, but a member of the wrong
    // type spoils the whole envelope: "0" is a string, and 1.5 is not silently cut to 1. The same
    // holds for data that does not fit Payload.
    const Case cases[] = {
        {R"({"code":0,"msg":"ok","requestId":"r-1","data":{"name":"n"}})", true, 0, true, true, true},
        {R"({"code":0})", true, 0, false, false, false},
        {R"({"code":null,"msg":null,"extra":[1]})", true, std::nullopt, false, false, false},
        {R"({"code":"0"})", false, {}, false, false, false},
        {R"({"code":1.5})", false, {}, false, false, false},
        {R"({"code":0,"data":{"other":1}})", false, {}, false, false, false},
        {R"([{"code":0}])", false, {}, false, false, false},
        {"not json", false, {}, false, false, false},
    };
    for (const Case &c : cases) {
        // Registers the same path anew for each row; the checks rely on the newest reply taking
        // the place of the one before.
        server.on("GET", "/envelope", CannedReply::json(c.body));
        server.on("POST", "/envelope", CannedReply::json(c.body));
        // Captures the output of both calls, since a decoding failure is reported by a printed
        // line and an empty result, not by an exception.
        testing::internal::CaptureStdout();
        const auto viaGet = await(manager.getJsonResponse<Payload>(server.urlString("/envelope")));
        const auto viaPost = await(manager.postJsonResponse<Payload>(server.urlString("/envelope"), "{}"));
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(bool(viaGet), c.decodes) << c.body.constData();
        EXPECT_EQ(bool(viaPost), c.decodes) << c.body.constData();
        if (!c.decodes) {
            EXPECT_NE(printed.find("Failed to decode JSON to object: "), std::string::npos);
            // Without a decoded envelope there are no members to look at, and reading through the
            // empty optionals would be undefined.
            continue;
        }
        EXPECT_EQ(viaGet->code, c.code);
        EXPECT_EQ(viaGet->msg.has_value(), c.hasMsg);
        EXPECT_EQ(viaGet->requestId.has_value(), c.hasRequestId);
        EXPECT_EQ(viaGet->data.has_value(), c.hasData);
        if (c.hasData) {
            EXPECT_EQ(viaGet->data->name, "n");
        }
    }
}

// Absent members are left out altogether, not written as null. The code is optional as well, so a
// default envelope becomes "{}", while a code of 0 counts as present and is written.
TEST(JsonResponse, WritesOnlyPresentMembers)
{
    EXPECT_EQ(JsonUtils::objectToJson(JsonResponse<Payload>{0, std::nullopt, QStringLiteral("r"), std::nullopt}),
              R"({"code":0,"requestId":"r"})");
    EXPECT_EQ(JsonUtils::objectToJson(JsonResponse<Payload>{}), "{}");
}

// A refused reply must end at once, not when the server stops sending: an endless body and a
// head that announces a huge one both end in the refusal well inside the await's time-out.
TEST_F(HttpManagerTest, RepliesAboveTheBodyLimitAreRefusedWithoutReadingOn)
{
    // 64 * 1024 is the 65536 that the refusal text names. The default limit is 16 << 20, or
    // 16777216 bytes, and is tested through the fixture's manager, which is built without a limit.
    constexpr qint64 limit = 64 * 1024;
    HttpManager limited(HttpManager::defaultTimeout, limit);
    const QString refusal = QStringLiteral("http fetch data error: body larger than 65536 bytes");
    const QString defaultRefusal = QStringLiteral("http fetch data error: body larger than 16777216 bytes");
    struct Case
    {
        const char *name;
        HttpManager &manager;
        CannedReply reply;
        QString failure; // empty when the reply is taken
    };
    // The limit itself is allowed: 65536 bytes pass and 65537 are refused. The "announced" rows
    // send a head with a length that is too large, so the refusal has to come from the head. With
    // a failed status the status error wins, even though its body is over the limit as well.
    const Case cases[] = {
        {"at the limit", limited, CannedReply::json(QByteArray(limit, 'x')), {}},
        {"one byte over", limited, CannedReply::json(QByteArray(limit + 1, 'x')), refusal},
        {"endless", limited, CannedReply::endlessJson(QByteArray(4096, 'x')), refusal},
        {"announced, never sent", limited, CannedReply::announcing(qint64(1) << 40), refusal},
        {"failed status", limited, CannedReply::withStatus(500, QByteArray(limit + 1, 'x')),
         "http response error, code: 500, desc: Internal Server Error"},
        {"over the default limit", manager, CannedReply::announcing((16 << 20) + 1), defaultRefusal},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.on("GET", "/big", c.reply);
        server.on("POST", "/big", c.reply);
        if (c.failure.isEmpty()) {
            // The body is plain ASCII, so its length in characters equals its length in bytes.
            EXPECT_EQ(await(c.manager.getString(server.urlString("/big"))).size(), c.reply.body.size());
            continue;
        }
        // The id puts the request into the table of running tasks, so that the count of 0 below
        // shows the refusal took its entry out again.
        const QUuid id = QUuid::createUuid();
        EXPECT_EQ(failureText(c.manager.get(server.urlString("/big"), {}, {}, id)), c.failure);
        EXPECT_EQ(HttpManagerTestAccess::runningTaskCount(c.manager), 0);
        EXPECT_EQ(failureText(c.manager.getString(server.urlString("/big"))), c.failure);
        // The bodies here are not valid JSON, yet the result must be the thrown refusal and not
        // the empty envelope of a decoding failure: the limit acts before any decoding.
        EXPECT_EQ(failureText(c.manager.getJsonResponse<Payload>(server.urlString("/big"))), c.failure);
        EXPECT_EQ(failureText(c.manager.postJsonResponse<Payload>(server.urlString("/big"), "{}")), c.failure);
    }
}

TEST_F(HttpManagerTest, CancellingARunningTaskFailsItWithCancellationAndEmptiesTheTable)
{
    server.on("GET", "/stall", CannedReply::stalled());
    server.on("GET", "/fast", CannedReply::withStatus(200, "done"));

    // Ids never used, or whose request finished, are ignored.
    manager.cancelTask(QUuid::createUuid());
    // The finished request must have left the table by itself, so cancelling its id afterwards
    // finds nothing to act on.
    const QUuid finished = QUuid::createUuid();
    EXPECT_EQ(await(manager.getString(server.urlString("/fast"), {}, {}, finished)), "done");
    EXPECT_EQ(HttpManagerTestAccess::runningTaskCount(manager), 0);
    manager.cancelTask(finished);

    const QUuid first = QUuid::createUuid();
    const QUuid second = QUuid::createUuid();
    // Both requests are started here and not yet awaited. They run as soon as get() is called,
    // which is why the count is already 2 on the next check.
    auto firstTask = manager.get(server.urlString("/stall"), {}, {}, first);
    auto secondTask = manager.get(server.urlString("/stall"), {}, {}, second);
    EXPECT_EQ(HttpManagerTestAccess::runningTaskCount(manager), 2);
    // Waits until the server holds both requests, so that the cancellation hits transfers under
    // way and not ones still connecting.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return server.stalledCount() == 2; }));

    manager.cancelTask(first);
    const std::optional<NetworkError> firstError = networkFailure(std::move(firstTask));
    ASSERT_TRUE(firstError);
    EXPECT_EQ(firstError->code(), QNetworkReply::OperationCanceledError);
    EXPECT_EQ(HttpManagerTestAccess::runningTaskCount(manager), 1) << "the other request keeps running";

    // From another thread, as callers may.
    std::thread([&] { manager.cancelTask(second); }).join();
    // Checked before anything else is awaited, so the entry must be gone by the time cancelTask
    // returns. The test's thread was blocked in join() meanwhile, so cancelTask must not wait for
    // that thread's event loop either, or both would hang.
    EXPECT_EQ(HttpManagerTestAccess::runningTaskCount(manager), 0);
    const std::optional<NetworkError> secondError = networkFailure(std::move(secondTask));
    ASSERT_TRUE(secondError);
    EXPECT_EQ(secondError->code(), QNetworkReply::OperationCanceledError);
}

// Two requests share one id, and the first to finish must not remove the entry that now belongs to
// the other. If it removed whatever stood under the id, the count would drop to 0 and cancelTask
// could no longer reach the stalled request, which would then end in a time-out instead of a
// cancellation.
TEST_F(HttpManagerTest, ACompletionLeavesALaterRequestUnderTheSameIdCancellable)
{
    server.on("GET", "/fast", CannedReply::withStatus(200));
    server.on("GET", "/stall", CannedReply::stalled());
    const QUuid id = QUuid::createUuid();
    auto fast = manager.get(server.urlString("/fast"), {}, {}, id);
    auto stalled = manager.get(server.urlString("/stall"), {}, {}, id);
    await(std::move(fast));
    EXPECT_EQ(HttpManagerTestAccess::runningTaskCount(manager), 1);
    manager.cancelTask(id);
    const std::optional<NetworkError> error = networkFailure(std::move(stalled));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), QNetworkReply::OperationCanceledError);
    EXPECT_EQ(HttpManagerTestAccess::runningTaskCount(manager), 0);
}

TEST_F(HttpManagerTest, AStalledRequestTimesOut)
{
    server.on("GET", "/stall", CannedReply::stalled());
    HttpManager impatient(150ms);
    // Runs once without an id and once with one, as only a request with an id can be cancelled by
    // the caller. In both cases the error must be TimeoutError, distinct from the
    // OperationCanceledError of a cancelled request, and no entry may remain.
    for (const std::optional<QUuid> &id : {std::optional<QUuid>(), std::optional<QUuid>(QUuid::createUuid())}) {
        const std::optional<NetworkError> error = networkFailure(impatient.get(server.urlString("/stall"), {}, {}, id));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), QNetworkReply::TimeoutError) << error->description().toStdString();
        EXPECT_EQ(HttpManagerTestAccess::runningTaskCount(impatient), 0);
    }
}

TEST_F(HttpManagerTest, CredentialsFollowRedirectsOnlyWithinTheOrigin)
{
    // Both servers listen at the same time and so differ in port, and the port is part of an
    // origin. That is enough to make a redirect between them leave the origin.
    LoopbackHttpServer elsewhere;
    elsewhere.on("GET", "/landing", CannedReply::withStatus(200, "elsewhere"));
    server.on("GET", "/landing", CannedReply::withStatus(200, "home"));
    server.on("GET", "/away", CannedReply::redirect(elsewhere.url("/landing")));
    // A 307 obliges the client to repeat the POST with its method and body, unlike redirects after
    // which a client may switch to GET.
    server.on("POST", "/away", CannedReply::redirect(elsewhere.url("/landing"), 307));
    server.on("GET", "/home", CannedReply::redirect(server.url("/landing")));

    EXPECT_EQ(await(manager.getString(server.urlString("/home"), {}, {{"Authorization", "Bearer secret"}})), "home");
    EXPECT_EQ(server.requestsTo("/landing").last().header("Authorization"), "Bearer secret");

    for (const QString &header : {QStringLiteral("Authorization"), QStringLiteral("X-Refresh-Token")}) {
        const auto viaGet = networkFailure(manager.getString(server.urlString("/away"), {}, {{header, "secret"}}));
        const auto viaPost = networkFailure(manager.postString(server.urlString("/away"), {}, {}, {{header, "secret"}}));
        ASSERT_TRUE(viaGet && viaPost);
        EXPECT_EQ(viaGet->code(), QNetworkReply::InsecureRedirectError);
        EXPECT_EQ(viaPost->code(), QNetworkReply::InsecureRedirectError);
    }
    // Shows that the refused redirects never got as far as the other server, so no header value
    // reached it. This has to stand before the next request, which is followed there.
    EXPECT_TRUE(elsewhere.requests().isEmpty());

    // Without credentials a redirect to another origin is followed.
    EXPECT_EQ(await(manager.getString(server.urlString("/away"))), "elsewhere");
}

TEST_F(HttpManagerTest, UnusableAddressesFailBeforeAnyRequest)
{
    // One address is empty, the other has an IPv6 bracket that is never closed. The POST also
    // passes a parameter, so an address that has to be extended with a query is rejected with the
    // same text.
    for (const QString &url : {QString(), QStringLiteral("http://[::1")}) {
        EXPECT_EQ(failureText(manager.get(url)), "http request error: invalid URL");
        EXPECT_EQ(failureText(manager.post(url, "{}", {{"a", "1"}})), "http request error: invalid URL");
    }
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(HttpManagerTest, ARefusedConnectionIsATransportError)
{
    // The port is borrowed from a server that is destroyed at the end of the inner block. Nothing
    // from this test listens there any more, so the connection is refused at once and does not run
    // into a time-out.
    quint16 closedPort = 0;
    {
        LoopbackHttpServer gone;
        closedPort = gone.port();
    }
    const std::optional<NetworkError> error =
        networkFailure(manager.get(QStringLiteral("http://127.0.0.1:%1/").arg(closedPort)));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), QNetworkReply::ConnectionRefusedError);
}
