/*
 * Runs an OxJSONRPCSession against an in-memory agent whose side the tests play: they send raw
 * messages, close the channel, and hold or fail writes. A request waits under its id until an
 * answer, a failed write, a cancellation, the channel's end or the session's release finishes it.
 * Messages that match no waiting request, and requests and notifications from the agent, are read
 * with nextEvent. Most tests call waitForWritten before they answer, so that the request has
 * really gone out. Its argument is the total written so far, not the number of new messages.
 */
#include "SessionTestSupport.h"

#include <LspService/LanguageServer/DidCloseTextDocumentParams.h>
#include <LspService/LanguageServer/JSONCodingError.h>
#include <LspService/LanguageServer/JSONRPCProtocolError.h>
#include <LspService/LanguageServer/SecretMasking.h>
#include <Support/AgentLinkSupport/OxJSONRPCSessionTestAccess.h>
#include <Support/CapturingLogSink.h>
#include <Support/NamedRow.h>

#include <limits>
#include <optional>
#include <stdexcept>

using nlohmann::json;
using Kind = ProtocolTransportError::Kind;

namespace {

// A typed result for the response<T> tests; the account stays raw JSON so that nested credentials
// can be compared unchanged.
struct SignInResult
{
    QString userName;
    json account;
};

// This and from_json must stay in the namespace of SignInResult, as nlohmann finds them by
// argument-dependent lookup.
void to_json(json &j, const SignInResult &result)
{
    j = json{{"userName", result.userName}, {"account", result.account}};
}

void from_json(const json &j, SignInResult &result)
{
    // at() throws on a missing key, so an incomplete record is a decoding failure and not a result
    // with empty fields.
    result.userName = j.at("userName").get<QString>();
    result.account = j.at("account");
}

std::exception_ptr pipeBroken()
{
    return std::make_exception_ptr(std::runtime_error("pipe broken"));
}

// A responder that counts its calls and keeps the last outcome.
struct RecordingResponder
{
    // Held by shared pointer so that the responder given to the session and the test's object see
    // the same count, even if the session calls after this object is gone.
    std::shared_ptr<int> calls = std::make_shared<int>(0);
    std::shared_ptr<std::optional<ResponderOutcome>> outcome = std::make_shared<std::optional<ResponderOutcome>>();

    // The lambda captures the two pointers and not this, so it does not depend on the lifetime of
    // the recorder.
    Responder responder() const
    {
        return [calls = calls, outcome = outcome](ResponderOutcome received) {
            ++*calls;
            *outcome = std::move(received);
        };
    }

    // Empty in three cases: no call yet, an answer instead of an error, or an error of another
    // type. A comparison with an expected kind therefore fails in all of them.
    std::optional<Kind> transportError() const
    {
        if (!*outcome || !std::holds_alternative<std::exception_ptr>(**outcome))
            return std::nullopt;
        // An exception_ptr does not show its type; rethrowing it is the way to reach the kind.
        try {
            std::rethrow_exception(std::get<std::exception_ptr>(**outcome));
        } catch (const ProtocolTransportError &error) {
            return error.kind();
        } catch (...) {
            return std::nullopt;
        }
    }
};

} // namespace

TEST_F(SessionTest, IdsStartAtOneAndKeepCountingAfterAFailedSend)
{
    // id() is the number the next request will get, not the last one used.
    EXPECT_EQ(session->id(), 1);
    agent.failWrites(pipeBroken());
    auto failed = session->sendDataRequest(json::object(), "first");
    // The request is registered in the call itself, before the write is tried and fails.
    EXPECT_EQ(OxJSONRPCSessionTestAccess::waitingRequestKeys(*session), QStringList{"1"});
    EXPECT_THROW(TestSupport::await(std::move(failed)), std::runtime_error);
    EXPECT_EQ(session->id(), 2);

    // A null error makes writes succeed again. The next request carries id 2, as the number of the
    // failed one is not used again, yet it is the first message written.
    agent.failWrites(nullptr);
    auto second = session->sendDataRequest(json::object(), "second");
    EXPECT_EQ(waitForWritten(1), (json{{"jsonrpc", "2.0"}, {"id", 2}, {"method", "second"}, {"params", json::object()}}));
    agent.send(response(2, "done"));
    EXPECT_EQ(TestSupport::await(std::move(second)).id, JSONId(2));
    EXPECT_TRUE(OxJSONRPCSessionTestAccess::waitingRequestKeys(*session).isEmpty());
}

TEST_F(SessionTest, AResponseWhoseIdIsTextAnswersTheRequestWithThatNumber)
{
    auto first = session->sendDataRequest(json::object(), "first");
    auto second = session->sendDataRequest(json::object(), "second");
    waitForWritten(2);

    // The answer carries the text "2" for the request sent with the number 2. The two meet because
    // waiting requests are keyed by text, while the received response keeps its id as the agent
    // wrote it.
    const json answer = response("2", {{"value", 2}});
    agent.send(answer);
    const UntypedResponse received = TestSupport::await(std::move(second));
    EXPECT_EQ(received.id, JSONId(QStringLiteral("2")));
    EXPECT_EQ(json::parse(received.data.toStdString()), answer);
    // The answer took out its own request alone, so the earlier one still waits.
    EXPECT_EQ(OxJSONRPCSessionTestAccess::waitingRequestKeys(*session), QStringList{"1"});

    agent.send(response(1, nullptr));
    EXPECT_EQ(TestSupport::await(std::move(first)).id, JSONId(1));
}

TEST_F(SessionTest, RequestsInFlightEachReceiveTheirOwnAnswer)
{
    std::vector<QCoro::Task<UntypedResponse>> calls;
    for (int index = 0; index < 3; ++index)
        calls.push_back(session->sendDataRequest(json{{"index", index}}, "ferrowin/echo"));
    waitForWritten(3);
    // Answers go out in the order 3, 2, 1. Pairing by arrival would give the first call 3, while
    // pairing by id gives the call at index 0 the answer 1.
    for (int id = 3; id >= 1; --id)
        agent.send(response(id, {{"answer", id}}));
    for (int index = 0; index < 3; ++index) {
        const UntypedResponse received = TestSupport::await(std::move(calls[index]));
        EXPECT_EQ(json::parse(received.data.toStdString())["result"]["answer"], index + 1);
    }
}

TEST_F(SessionTest, ASecondResponseToTheSameIdIsAnUnexpectedResponseEvent)
{
    auto call = session->sendDataRequest(json::object(), "first");
    waitForWritten(1);
    agent.send(response(1, "first answer"));
    // Kept as raw bytes because the event must hand back exactly what arrived, which is compared
    // below.
    const QByteArray second = R"({"jsonrpc":"2.0","id":1,"result":"second answer"})";
    agent.send(second);

    // The first answer removed the waiting entry, so the second finds no request and cannot
    // replace the result already given.
    EXPECT_NE(TestSupport::await(std::move(call)).data.indexOf("first answer"), -1);
    const auto error = errorOf<ProtocolTransportError>(nextEvent());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), Kind::unexpectedResponse);
    EXPECT_EQ(error->data(), second);
    EXPECT_STREQ(error->what(), "unexpectedResponse");
}

TEST_F(SessionTest, AnErrorWithANullIdIsAnEventAndTheRequestKeepsWaiting)
{
    auto call = session->sendDataRequest(json::object(), "first");
    waitForWritten(1);
    // A null id names no request, so the error cannot be given to a caller, even though just one
    // is waiting.
    agent.send(json{{"jsonrpc", "2.0"}, {"id", nullptr}, {"error", {{"code", -32700}, {"message", "Parse error"}}}});

    const auto error = errorOf<JSONRPCResponseError>(nextEvent());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), -32700);
    EXPECT_EQ(error->message(), "Parse error");
    EXPECT_EQ(OxJSONRPCSessionTestAccess::waitingRequestKeys(*session), QStringList{"1"});

    // A real answer still reaches the call, which shows that the event above did not use up its
    // entry.
    agent.send(response(1, true));
    EXPECT_EQ(TestSupport::await(std::move(call)).id, JSONId(1));
}

TEST_F(SessionTest, TheAgentsRequestsAndNotificationsBecomeEventsAndRepliesGoBackUnderTheirIds)
{
    // One id is text and one is a number, because a reply must repeat the id in the form in which
    // it came.
    agent.send(json{{"jsonrpc", "2.0"}, {"id", "r-1"}, {"method", "workspace/configuration"}, {"params", {{"items", json::array()}}}});
    agent.send(json{{"jsonrpc", "2.0"}, {"id", 7}, {"method", "workspace/workspaceFolders"}});
    agent.send(json{{"jsonrpc", "2.0"}, {"method", "window/logMessage"}});

    auto first = nextEvent();
    ASSERT_TRUE(first && std::holds_alternative<SessionEvent::Request>(first->value));
    auto &configuration = std::get<SessionEvent::Request>(first->value);
    EXPECT_EQ(configuration.request.id, JSONId(QStringLiteral("r-1")));
    EXPECT_EQ(configuration.request.method, "workspace/configuration");
    EXPECT_EQ(configuration.request.params, std::optional(json{{"items", json::array()}}));

    auto second = nextEvent();
    ASSERT_TRUE(second && std::holds_alternative<SessionEvent::Request>(second->value));
    auto &folders = std::get<SessionEvent::Request>(second->value);
    // Absent params are an empty optional in a request, but a null JSON value in a notification,
    // as checked below.
    EXPECT_FALSE(folders.request.params.has_value());

    auto third = nextEvent();
    ASSERT_TRUE(third && std::holds_alternative<SessionEvent::Notification>(third->value));
    const auto &notification = std::get<SessionEvent::Notification>(third->value);
    EXPECT_EQ(notification.notification.method, "window/logMessage");
    EXPECT_TRUE(notification.notification.params.is_null());
    EXPECT_EQ(notification.data, R"({"jsonrpc":"2.0","method":"window/logMessage"})");

    TestSupport::await(configuration.reply(json::array({1, "two"})));
    // The same reply call takes a result or a JSONRPCResponseError; the type decides whether
    // "result" or "error" is written.
    TestSupport::await(folders.reply(JSONRPCResponseError(-32601, "Method not found")));
    const QList<json> written = agent.writtenJson();
    ASSERT_EQ(written.size(), 2);
    EXPECT_EQ(written[0], (json{{"jsonrpc", "2.0"}, {"id", "r-1"}, {"result", {1, "two"}}}));
    EXPECT_EQ(written[1], (json{{"jsonrpc", "2.0"}, {"id", 7}, {"error", {{"code", -32601}, {"message", "Method not found"}}}}));
}

TEST_F(SessionTest, TheChannelsEndFailsWaitingAndLaterCallsButKeepsTheEventStreamOpen)
{
    // Taken in while the channel is open, so that a reply can be tried after it has closed.
    agent.send(json{{"jsonrpc", "2.0"}, {"id", 1}, {"method", "window/showDocument"}, {"params", json::object()}});
    auto request = nextEvent();
    ASSERT_TRUE(request && std::holds_alternative<SessionEvent::Request>(request->value));

    auto first = session->sendDataRequest(json::object(), "first");
    auto second = session->sendDataRequest(json::object(), "second");
    waitForWritten(2);
    agent.closeOutput();
    EXPECT_EQ(transportErrorOf(std::move(first)), Kind::dataStreamClosed);
    EXPECT_EQ(transportErrorOf(std::move(second)), Kind::dataStreamClosed);
    EXPECT_TRUE(session->channelClosed());
    EXPECT_TRUE(OxJSONRPCSessionTestAccess::waitingRequestKeys(*session).isEmpty());

    // This form fails before it takes an id: two requests were sent, so the counter stays at 3.
    EXPECT_EQ(transportErrorOf(session->sendDataRequest(json::object(), "later")), Kind::dataStreamClosed);
    EXPECT_EQ(session->id(), 3);
    EXPECT_TRUE(OxJSONRPCSessionTestAccess::waitingRequestKeys(*session).isEmpty());
    EXPECT_EQ(transportErrorOf(session->sendNotification(json::object(), "textDocument/didClose")), Kind::dataStreamClosed);

    // The reply itself completes without throwing. That it could not be delivered is told by the
    // event read next, and the count of written messages stays at the two requests.
    TestSupport::await(std::get<SessionEvent::Request>(request->value).reply(json::object()));
    const auto error = errorOf<ProtocolTransportError>(nextEvent());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), Kind::dataStreamClosed);
    EXPECT_EQ(agent.written().size(), 2);
    EXPECT_FALSE(events->hasEnded());
}

TEST_F(SessionTest, ReleasingTheSessionAbandonsWaitingCallsAndEndsTheEventStream)
{
    auto call = session->sendDataRequest(json::object(), "waiting");
    RecordingResponder direct;
    session->sendDataRequest(json::object(), "direct", direct.responder());
    // Both requests must be out and waiting before the release, so that the test covers calls in
    // flight.
    waitForWritten(2);

    session.reset();
    // The two forms end differently: the awaiting caller gets abandonedRequest, while a responder
    // is called once with dataStreamClosed.
    EXPECT_EQ(transportErrorOf(std::move(call)), Kind::abandonedRequest);
    EXPECT_EQ(*direct.calls, 1);
    EXPECT_EQ(direct.transportError(), Kind::dataStreamClosed);
    // An empty event means that the stream has ended; after a mere channel close it stays open.
    EXPECT_FALSE(nextEvent().has_value());
}

TEST_F(SessionTest, AWriteErrorReachesItsCallerOnceAndALateAnswerIsUnexpected)
{
    agent.failWrites(pipeBroken());
    auto call = session->sendDataRequest(json::object(), "first");
    try {
        TestSupport::await(std::move(call));
        ADD_FAILURE() << "the call did not fail";
    } catch (const std::runtime_error &error) {
        EXPECT_STREQ(error.what(), "pipe broken");
    }
    // The failed write took the request out of the waiting ones, so the answer sent next with id 1
    // finds nobody and becomes an event.
    EXPECT_TRUE(OxJSONRPCSessionTestAccess::waitingRequestKeys(*session).isEmpty());

    agent.send(response(1, nullptr));
    const auto error = errorOf<ProtocolTransportError>(nextEvent());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), Kind::unexpectedResponse);
}

TEST_F(SessionTest, TheChannelEndingWhileAWriteIsUnderWayFailsTheCallOnlyOnce)
{
    agent.holdWrites(true);
    RecordingResponder responder;
    session->sendDataRequest(json::object(), "first", responder.responder());
    // The write must have begun before the channel closes; otherwise the request would fail on the
    // path where nothing was being written.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return agent.heldWriteCount() == 1; }));

    agent.closeOutput();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return session->channelClosed(); }));
    EXPECT_EQ(*responder.calls, 1);
    EXPECT_EQ(responder.transportError(), Kind::dataStreamClosed);

    // The write now fails as well, after the responder has already heard of the close. That second
    // failure must find no request left to report to.
    agent.releaseHeldWrite(pipeBroken());
    ASSERT_TRUE(TestSupport::waitUntil([&] { return agent.heldWriteCount() == 0; }));
    // A later request's whole round proves the failed write has run its course.
    EXPECT_EQ(transportErrorOf(session->sendDataRequest(json::object(), "after")), Kind::dataStreamClosed);
    EXPECT_EQ(*responder.calls, 1);
}

TEST_F(SessionTest, AnAnswerThatArrivesWhileTheWriteIsUnderWayIsKept)
{
    agent.holdWrites(true);
    RecordingResponder responder;
    session->sendDataRequest(json::object(), "first", responder.responder());
    ASSERT_TRUE(TestSupport::waitUntil([&] { return agent.heldWriteCount() == 1; }));

    // Sent while the request's own write is still held: the answer counts at once and does not
    // wait for the write to finish.
    agent.send(response(1, "early"));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return *responder.calls == 1; }));
    ASSERT_TRUE(std::holds_alternative<UntypedResponse>(**responder.outcome));

    agent.releaseHeldWrite();
    waitForWritten(1);
    // Lets the second request go out without being held. Its full round gives the end of the first
    // write time to call the responder again, if it wrongly did.
    agent.holdWrites(false);
    auto next = session->sendDataRequest(json::object(), "second");
    waitForWritten(2);
    agent.send(response(2, nullptr));
    TestSupport::await(std::move(next));
    EXPECT_EQ(*responder.calls, 1);
}

TEST_F(SessionTest, TheChannelClosingBeforeTheSendTaskRunsFailsTheRequestOnce)
{
    RecordingResponder responder;
    agent.closeOutput();
    session->sendDataRequest(json::object(), "first", responder.responder());
    // The close is not known to the session yet in this turn, so the request is accepted and
    // registered under id 1.
    EXPECT_EQ(OxJSONRPCSessionTestAccess::waitingRequestKeys(*session), QStringList{"1"});

    ASSERT_TRUE(TestSupport::waitUntil([&] { return *responder.calls == 1; }));
    EXPECT_EQ(responder.transportError(), Kind::dataStreamClosed);
    EXPECT_TRUE(OxJSONRPCSessionTestAccess::waitingRequestKeys(*session).isEmpty());

    // After the close is known, the responder form still takes an id and then fails the request.
    RecordingResponder later;
    session->sendDataRequest(json::object(), "later", later.responder());
    // Requests 1 and 2 have both taken a number, unlike the awaited form, which leaves the counter
    // alone once the close is known.
    EXPECT_EQ(session->id(), 3);
    EXPECT_EQ(OxJSONRPCSessionTestAccess::waitingRequestKeys(*session), QStringList{"2"});
    ASSERT_TRUE(TestSupport::waitUntil([&] { return *later.calls == 1; }));
    EXPECT_EQ(later.transportError(), Kind::dataStreamClosed);
    EXPECT_TRUE(OxJSONRPCSessionTestAccess::waitingRequestKeys(*session).isEmpty());
    EXPECT_TRUE(agent.written().isEmpty());
    // Still one: failing the second request did not reach back to the first responder.
    EXPECT_EQ(*responder.calls, 1);
}

TEST_F(SessionTest, ParamsThatCannotBeEncodedFailTheRequestWithoutALogLine)
{
    TestSupport::ScopedLogCapture log;
    // Two different obstacles: nlohmann would write NaN as null without complaint, so the session
    // has to refuse it itself, while text that is not UTF-8 makes its dump throw.
    const QList<json> unencodable{json{{"value", std::numeric_limits<double>::quiet_NaN()}},
                                  json{{"text", std::string("\xff\xfe")}}};
    for (const json &params : unencodable) {
        try {
            TestSupport::await(session->sendDataRequest(params, "ferrowin/broken"));
            ADD_FAILURE() << "the call did not fail";
        } catch (const JSONCodingError &error) {
            EXPECT_EQ(error.kind(), JSONCodingError::Kind::encoding);
        }
    }
    EXPECT_TRUE(log->messagesContaining("LSP sendDataRequest: ").isEmpty());
    EXPECT_TRUE(OxJSONRPCSessionTestAccess::waitingRequestKeys(*session).isEmpty());
    EXPECT_TRUE(agent.written().isEmpty());

    // Neither request was written or left waiting, so an answer with id 1 matches nothing.
    agent.send(response(1, nullptr));
    const auto error = errorOf<ProtocolTransportError>(nextEvent());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), Kind::unexpectedResponse);
}

TEST(SessionIdCounter, AnExhaustedCounterRefusesTheRequestAtOnce)
{
    TestSupport::InMemoryChannelPair agent;
    const qint64 max = std::numeric_limits<qint64>::max();
    auto session = OxJSONRPCSession::create(agent.channel());
    // The largest value is not handed out: max - 1 goes to the next request, the counter then
    // stands at max, and the following request is refused instead of overflowing it.
    OxJSONRPCSessionTestAccess::setNextRequestId(*session, max - 1);

    auto last = session->sendDataRequest(json::object(), "last");
    // The refusal leaves the counter and the request before it untouched, as the next two checks
    // show.
    EXPECT_EQ(transportErrorOf(session->sendDataRequest(json::object(), "refused")), Kind::abandonedRequest);
    EXPECT_EQ(session->id(), max);
    EXPECT_EQ(OxJSONRPCSessionTestAccess::waitingRequestKeys(*session), QStringList{QString::number(max - 1)});

    ASSERT_TRUE(TestSupport::waitUntil([&] { return agent.written().size() == 1; }));
    // The id must stay a 64-bit integer on its way: a double would round 9223372036854775806 up to
    // 9223372036854775808.
    EXPECT_EQ(agent.writtenJson().front()["id"], max - 1);
    agent.send(json{{"jsonrpc", "2.0"}, {"id", max - 1}, {"result", nullptr}});
    TestSupport::await(std::move(last));
    // Once the session is gone it must let go of its channel too, which may take some turns of the
    // event loop.
    session.reset();
    EXPECT_TRUE(TestSupport::waitUntil([&] { return agent.channelReleased(); }));
}

TEST_F(SessionTest, AnErrorAnswerThrowsTheAgentsErrorObjectAndLogsNoResponse)
{
    TestSupport::ScopedLogCapture log;
    auto call = session->response<json>("ferrowin/logout", json::object());
    waitForWritten(1);
    agent.send(json{{"jsonrpc", "2.0"}, {"id", 1}, {"error", {{"code", 1001}, {"message", "not signed in"}, {"data", {{"retry", false}}}}}});
    try {
        TestSupport::await(std::move(call));
        ADD_FAILURE() << "the call did not fail";
    } catch (const JSONRPCResponseError &error) {
        EXPECT_EQ(error, JSONRPCResponseError(1001, "not signed in", json{{"retry", false}}));
        EXPECT_STREQ(error.what(), R"(JSONRPCResponseError(code: 1001, message: not signed in, data: {"retry":false}))");
    }
    // An error answer leaves no response line. The success below adds one, so the later count of 1
    // covers both calls.
    EXPECT_TRUE(log->messagesContaining("LSP response: ").isEmpty());

    auto next = session->response<json>("ferrowin/logout", json::object());
    waitForWritten(2);
    agent.send(response(2, {{"success", true}}));
    EXPECT_EQ(TestSupport::await(std::move(next)), (json{{"success", true}}));
    const QStringList lines = log->messagesContaining("LSP response: ");
    ASSERT_EQ(lines.size(), 1);
    // A result requested as plain json is logged under the type name JSONValue, followed by its
    // compact text.
    EXPECT_TRUE(lines.front().contains(R"(LSP response: JSONValue {"success":true})")) << lines.front().toStdString();
}

TEST_F(SessionTest, ARecordThatDoesNotDecodeFailsTheTypedRequest)
{
    auto call = session->response<SignInResult>("ferrowin/authentication", json::object());
    waitForWritten(1);
    // With neither result nor error the message still belongs to request 1, so the failure reaches
    // its caller as a decoding error and does not become an event.
    agent.send(json{{"jsonrpc", "2.0"}, {"id", 1}});
    try {
        TestSupport::await(std::move(call));
        ADD_FAILURE() << "the call did not fail";
    } catch (const JSONCodingError &error) {
        EXPECT_EQ(error.kind(), JSONCodingError::Kind::decoding);
    }
}

TEST_F(SessionTest, TheCallersNextMessagesLeaveBeforeTheLinesOnTheirWayWhichKeepTheirPlace)
{
    TestSupport::ScopedLogCapture log;
    // The lines made by the time the caller's next request was written.
    std::optional<qsizetype> linesAtNextWrite;
    // Counts the log lines at the moment the second request is written, since the order of the
    // finished log alone could not show which came first, the write or the lines.
    agent.setWriteObserver([&](const QByteArray &message) {
        if (message.contains(R"("method":"second")"))
            linesAtNextWrite = log->messagesContaining("LSP ").size();
    });
    // As a completion goes: the answer, then a notification and the next request in one turn.
    auto caller = [](std::shared_ptr<OxJSONRPCSession> session) -> QCoro::Task<json> {
        const json first = co_await session->response<json>("first", json::object());
        // Both tasks are started before either is awaited, so the notification and the request are
        // handed over in the same turn. Awaiting the notification first would split them.
        QCoro::Task<void> notified = session->sendNotification(json{{"n", 0}}, "note");
        QCoro::Task<json> second = session->response<json>("second", first);
        co_await std::move(notified);
        co_return co_await std::move(second);
    }(session);
    waitForWritten(1);
    agent.send(response(1, {{"n", 1}}));
    // Three in total: the first request, the notification and the second request.
    waitForWritten(3);
    agent.send(response(2, {{"n", 2}}));
    EXPECT_EQ(TestSupport::await(std::move(caller)), (json{{"n", 2}}));

    // Of the five lines, only the one for the first request existed then. Those for its response,
    // the notification and the second request came later, yet in the order of the calls.
    EXPECT_EQ(linesAtNextWrite, 1);
    const QStringList lines = log->messagesContaining("LSP ");
    ASSERT_EQ(lines.size(), 5);
    EXPECT_TRUE(lines[0].contains(R"("method":"first")")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains(R"(LSP response: JSONValue {"n":1})")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].contains(R"(LSP sendNotification: note - {"n":0})")) << lines[2].toStdString();
    EXPECT_TRUE(lines[3].contains(R"("method":"second")")) << lines[3].toStdString();
    EXPECT_TRUE(lines[4].contains(R"(LSP response: JSONValue {"n":2})")) << lines[4].toStdString();
}

TEST_F(SessionTest, CredentialsAreMaskedInEveryDebugLineAndKeptOnTheWire)
{
    TestSupport::ScopedLogCapture log;
    // Each value to be masked starts with "secret-", so one search per line finds any leak. They
    // sit at different depths, under several key names, and in the answer also inside an array.
    const json params{{"user", "alice"},
                      {"refreshToken", "secret-refresh"},
                      {"login", {{"session", {{"token", "secret-token"}, {"expires", 60}}}}}};
    auto call = session->response<SignInResult>("ferrowin/authentication", params);
    // Masking applies to the log alone: the agent receives the params unchanged, and the caller
    // below gets the account unchanged.
    EXPECT_EQ(waitForWritten(1)["params"], params);

    const json account{{"devices", json::array({{{"deviceCode", "secret-device"}, {"userCode", "ABCD"}}})},
                       {"grant", {{"accessToken", "secret-access"}}}};
    agent.send(response(1, {{"userName", "alice"}, {"account", account}}));
    const SignInResult result = TestSupport::await(std::move(call));
    EXPECT_EQ(result.account, account);

    TestSupport::await(session->sendNotification(json{{"progress", {{"state", {{"token", "secret-progress"}}}}}}, "ferrowin-notify/progress"));

    const QStringList lines = log->messagesContaining("LSP ");
    ASSERT_EQ(lines.size(), 3);
    // One line each for the request, the response and the notification. The mask must appear too,
    // so a line that merely left the field out would not pass.
    for (const QString &line : lines) {
        EXPECT_FALSE(line.contains("secret-")) << line.toStdString();
        EXPECT_TRUE(line.contains(SecretMasking::mask)) << line.toStdString();
    }
    EXPECT_TRUE(lines[0].contains(R"(LSP sendDataRequest: {"jsonrpc":"2.0","id":1,"method":"ferrowin/authentication","params":)"));
    EXPECT_TRUE(lines[0].contains(R"("user":"alice")"));
    // Masking goes by key and spares the neighbours: userCode stays readable next to the masked
    // deviceCode.
    EXPECT_TRUE(lines[1].contains("LSP response: ") && lines[1].contains("SignInResult") && lines[1].contains(R"("userCode":"ABCD")"));
    EXPECT_TRUE(lines[2].contains("LSP sendNotification: ferrowin-notify/progress - "));
}

TEST_F(SessionTest, ANotificationLineShowsTheMethodAndTheCompactParams)
{
    TestSupport::ScopedLogCapture log;
    TestSupport::await(session->sendNotification(DidCloseTextDocumentParams{{"file:///tmp/a b.swift"}}, "textDocument/didClose"));
    const QStringList lines = log->messagesContaining("LSP sendNotification: ");
    ASSERT_EQ(lines.size(), 1);
    // The params are logged as compact JSON without the envelope, and the space in the path is not
    // escaped, just as on the wire.
    EXPECT_TRUE(lines.front().endsWith(R"(LSP sendNotification: textDocument/didClose - {"textDocument":{"uri":"file:///tmp/a b.swift"}})"))
        << lines.front().toStdString();
    EXPECT_EQ(agent.writtenJson().front(),
              (json{{"jsonrpc", "2.0"}, {"method", "textDocument/didClose"}, {"params", {{"textDocument", {{"uri", "file:///tmp/a b.swift"}}}}}}));
}

TEST_F(SessionTest, AbsentParamsAreWrittenAsNull)
{
    TestSupport::await(session->sendNotification("exit"));
    // The params key is written with null and not left out, both when the argument is missing and
    // when it is an empty optional.
    EXPECT_EQ(agent.written().front(), R"({"jsonrpc":"2.0","method":"exit","params":null})");

    auto shutdown = session->sendDataRequest(std::optional<QString>(), "shutdown");
    // The request gets id 1 although it is the second message, as notifications take no number.
    EXPECT_EQ(waitForWritten(2), (json{{"jsonrpc", "2.0"}, {"id", 1}, {"method", "shutdown"}, {"params", nullptr}}));
    agent.send(response(1, nullptr));
    TestSupport::await(std::move(shutdown));
}

// One row: a message the session cannot accept, and which of two error types it must cause.
struct UndecodableInput
{
    const char *name;
    QByteArray message;
    // True expects a JSONRPCProtocolError that carries the version found; false expects a
    // JSONCodingError of the kind decoding.
    bool versionError;
};

using TestSupport::PrintTo;

// Uses WithParamInterface because SessionTest already brings in testing::Test; TestWithParam would
// add it a second time.
class UndecodableMessageTest : public SessionTest, public ::testing::WithParamInterface<UndecodableInput>
{
};

TEST_P(UndecodableMessageTest, IsAnErrorEventAndTheNextMessageIsStillHandled)
{
    agent.send(GetParam().message);
    // A good message right behind the bad one shows that a failed decoding neither ends the stream
    // nor swallows what follows.
    agent.send(json{{"jsonrpc", "2.0"}, {"method", "window/showMessage"}, {"params", {{"type", 3}}}});

    const auto event = nextEvent();
    if (GetParam().versionError) {
        const auto error = errorOf<JSONRPCProtocolError>(event);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), JSONRPCProtocolError::Kind::unsupportedVersion);
        EXPECT_EQ(error->version(), "1.0");
    } else {
        const auto error = errorOf<JSONCodingError>(event);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), JSONCodingError::Kind::decoding);
        // Several rows carry the word "secret" in their input; the error text must not quote the
        // message, as it could end up in a log.
        EXPECT_EQ(std::string(error->what()).find("secret"), std::string::npos) << error->what();
    }
    const auto next = nextEvent();
    ASSERT_TRUE(next && std::holds_alternative<SessionEvent::Notification>(next->value));
    EXPECT_EQ(std::get<SessionEvent::Notification>(next->value).notification.method, "window/showMessage");
}

// Only a version given as text but not "2.0" counts as a version error, so the number 2 is a plain
// decoding error. A null id is refused here because no error comes with it. The last row is
// well-formed JSON, with 100,000 opening and as many closing brackets, and is refused for its
// depth.
INSTANTIATE_TEST_SUITE_P(
    Messages, UndecodableMessageTest,
    ::testing::Values(UndecodableInput{"VersionOne", R"({"jsonrpc":"1.0","method":"window/showMessage"})", true},
                      UndecodableInput{"NotJson", R"({"token": secret-token})", false},
                      UndecodableInput{"NotAnObject", R"(["secret"])", false},
                      UndecodableInput{"VersionNotText", R"({"jsonrpc":2,"method":"x"})", false},
                      UndecodableInput{"NoVersion", R"({"method":"x"})", false},
                      UndecodableInput{"NullIdWithoutError", R"({"jsonrpc":"2.0","id":null})", false},
                      UndecodableInput{"IdNeitherNumberNorText", R"({"jsonrpc":"2.0","id":{"secret":1},"result":1})", false},
                      UndecodableInput{"MethodNotText", R"({"jsonrpc":"2.0","id":1,"method":5})", false},
                      UndecodableInput{"NotificationWithoutMethod", R"({"jsonrpc":"2.0","params":"secret"})", false},
                      UndecodableInput{"NestedTooDeep", R"({"jsonrpc":"2.0","method":"x","params":)" + QByteArray(100'000, '[') + QByteArray(100'000, ']') + '}', false}),
    TestSupport::RowName());

TEST_F(SessionTest, ACancelledRequestsWaiterEndsAtOnceAndItsLateAnswerIsDropped)
{
    // Gives back two parts: a handle with the id, known at once and used to cancel, and a result
    // task to await.
    StartedRequest<json> started = session->startRequest<json>("ferrowin/stream-completions", json::object());
    EXPECT_EQ(started.handle.id(), 1);
    EXPECT_EQ(OxJSONRPCSessionTestAccess::waitingRequestKeys(*session), QStringList{"1"});

    // Cancelled before the request went out: the request still goes first.
    QCoro::Task<void> cancelled = started.handle.cancel();
    // The waiter ends through the cancellation itself; the agent has not answered anything yet.
    EXPECT_EQ(transportErrorOf(std::move(started.result)), Kind::cancelledRequest);
    TestSupport::await(std::move(cancelled));
    // Two messages in total: the request went out first and the cancellation second, naming it by
    // its numeric id.
    EXPECT_EQ(waitForWritten(2), (json{{"jsonrpc", "2.0"}, {"method", "$/cancelRequest"}, {"params", {{"id", 1}}}}));
    EXPECT_EQ(agent.writtenJson().front()["method"], "ferrowin/stream-completions");
    EXPECT_TRUE(OxJSONRPCSessionTestAccess::waitingRequestKeys(*session).isEmpty());

    // The agent answers all the same; only a second answer is unexpected.
    agent.send(json{{"jsonrpc", "2.0"}, {"id", 1}, {"error", {{"code", -32800}, {"message", "Request cancelled"}}}});
    agent.send(response(1, nullptr));
    // The first late answer was an error, which would show up here as another type of event if it
    // had not been dropped. The next event is the second answer, so one answer per cancelled id is
    // let pass in silence.
    const auto error = errorOf<ProtocolTransportError>(nextEvent());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), Kind::unexpectedResponse);
}
