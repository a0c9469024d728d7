#include "ProcessTestSupport.h"

#include <LspService/LanguageServer/FramedDataChannel.h>
#include <LspService/LanguageServer/JSONRPCResponseError.h>
#include <LspService/LanguageServer/MessageFramer.h>
#include <LspService/LanguageServer/OxJSONRPCSession.h>
#include <LspService/LanguageServer/ProtocolTransportError.h>

#include <gtest/gtest.h>

using namespace ProcessTestSupport;
using TestSupport::StandInAgent;
using nlohmann::json;

namespace {

// A session over the framed pipes of a stand-in agent, as the server connection builds it.
struct AgentSession
{
    // Must stay ahead of the session: members are initialised in the order of their declaration,
    // and the session is built from this channel. On destruction the session goes first.
    Launched launched;
    std::shared_ptr<OxJSONRPCSession> session;

    explicit AgentSession(const StandInAgent &agent)
        : launched(launchAgent(agent)), session(OxJSONRPCSession::create(FramedDataChannel::create(launched.link.channel)))
    {
    }

    json request(const QString &method, json params = json::object()) const
    {
        // Blocks until the answer is there. An error answer or a broken link comes out as an
        // exception, which the tests catch with thrownBy.
        return TestSupport::await(session->response<json>(method, std::move(params)));
    }

    // Without params the message carries an explicit null, as the log of the exit notification
    // shows further down.
    void notify(const QString &method, json params = nullptr) const
    {
        TestSupport::await(session->sendNotification(std::move(params), method));
    }

    // The next notification the agent sent, as (method, params).
    std::pair<QString, json> nextNotification() const
    {
        const std::optional<SessionEvent> event = TestSupport::await(nextEvent(session->eventSequence()));
        // The event is missing when the stream has ended, and it may be of another kind. Both
        // cases mark the test as failed and return an empty pair.
        const auto *notification = event ? std::get_if<SessionEvent::Notification>(&event->value) : nullptr;
        if (!notification) {
            ADD_FAILURE() << "no notification event";
            return {};
        }
        return {notification->notification.method, notification->notification.params};
    }

    // Takes the shared pointer by value so that the coroutine's frame keeps the stream alive while
    // it is suspended.
    static QCoro::Task<std::optional<SessionEvent>> nextEvent(std::shared_ptr<AsyncStream<SessionEvent>> events)
    {
        co_return co_await events->next();
    }
};

// Runs the call and returns a copy of the expected error, so that a test can check its fields.
// Another standard exception is reported and thrown on. If the call returns normally there is no
// error to give back, so a logic_error ends the test; it is thrown outside the try block and not
// caught here.
template<typename Error>
Error thrownBy(const std::function<void()> &call)
{
    try {
        call();
    } catch (const Error &error) {
        return error;
    } catch (const std::exception &other) {
        ADD_FAILURE() << "another error: " << other.what();
        throw;
    }
    ADD_FAILURE() << "nothing thrown";
    throw std::logic_error("nothing thrown");
}

} // namespace

TEST(StandInAgent, AnswersTheAgentMethodsWithTheirRecordsAndLogsWhatItReceives)
{
    StandInAgent agent;
    const AgentSession link(agent);

    EXPECT_EQ(link.request("initialize", {{"processId", nullptr}})["serverInfo"]["name"], "stand-in agent");
    link.notify("initialized", json::object());
    EXPECT_EQ(link.request("ferrowin/check_update", {{"rejectOnError", true}}), json({{"result", false}}));
    EXPECT_EQ(link.request("ferrowin/authentication", {{"token", "t"}}), json({{"authenticated", true}}));
    EXPECT_EQ(link.request("ferrowin/set-runtime-endpoint", {{"endpoint", "https://e.example"}}), json({{"endpoint", "https://e.example"}}));
    const json completions = link.request("ferrowin/stream-completions", {{"position", {{"line", 4}, {"character", 2}}}});
    EXPECT_EQ(completions["completions"][0]["range"]["start"], json({{"line", 4}, {"character", 2}}));
    // -32601 is JSON-RPC's code for a method that was not found.
    EXPECT_EQ(thrownBy<JSONRPCResponseError>([&] { link.request("ferrowin/unknown"); }).code(), -32601);
    EXPECT_EQ(link.request("shutdown", nullptr), json(nullptr));
    link.notify("exit");
    // The log is read after the process has ended, when nothing more can be added to it.
    ASSERT_TRUE(link.launched.waitForTermination());

    const std::vector<StandInAgent::Json> received = agent.receivedMessages();
    // Seven requests, the unknown one included, and the two notifications initialized and exit.
    ASSERT_EQ(received.size(), 9u);
    // The text is compared, not the value, so the order of the members counts too: jsonrpc comes
    // before id, which a JSON type that sorts its keys would turn round. The session numbers its
    // requests from 1.
    EXPECT_EQ(received[0].dump(), R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"processId":null}})");
    EXPECT_EQ(received[1].dump(), R"({"jsonrpc":"2.0","method":"initialized","params":{}})");
    EXPECT_EQ(received[8].dump(), R"({"jsonrpc":"2.0","method":"exit","params":null})");
    EXPECT_EQ(agent.receivedMessages("ferrowin/check_update").at(0)["params"], StandInAgent::Json({{"rejectOnError", true}}));
}

TEST(StandInAgent, FollowsItsScriptPerMethodAndCall)
{
    StandInAgent agent;
    // A method maps to one behaviour, which holds for each call, or to an array with one behaviour
    // per call. Here the first logout fails and the second succeeds, while check_update sends a
    // notification and answers after 20 ms.
    agent.setScript({{"methods",
                      {
                          {"ferrowin/logout", json::array({{{"error", {{"code", 1001}, {"message", "not signed in"}}}}, {{"result", {{"result", false}}}}})},
                          {"ferrowin/check_update",
                           {{"notifications", {{{"method", "ferrowin/new-version"}, {"params", {{"version", "2.0.0"}, {"distUrl", "https://d.example/2.0.0"}}}}}},
                            {"delayMs", 20},
                            {"result", {{"result", false}}}}},
                      }}});
    const AgentSession link(agent);

    const JSONRPCResponseError error = thrownBy<JSONRPCResponseError>([&] { link.request("ferrowin/logout"); });
    EXPECT_EQ(error.code(), 1001);
    EXPECT_EQ(error.message(), "not signed in");
    EXPECT_EQ(link.request("ferrowin/logout"), json({{"result", false}}));
    EXPECT_EQ(link.request("ferrowin/logout"), json({{"result", false}})) << "the last entry repeats";

    EXPECT_EQ(link.request("ferrowin/check_update", {{"rejectOnError", false}}), json({{"result", false}}));
    EXPECT_EQ(link.nextNotification(), std::make_pair(QString("ferrowin/new-version"), json({{"version", "2.0.0"}, {"distUrl", "https://d.example/2.0.0"}})));

    link.notify("exit");
    EXPECT_TRUE(link.launched.waitForTermination());
}

TEST(StandInAgent, APendingRequestFailsWithDataStreamClosedWhenTheAgentDies)
{
    // Two ways to die with a request open. In the first the request itself makes the agent write
    // to stderr and exit with 3. In the second the request stays unanswered, and another message
    // makes the agent exit with 0 after 10 ms. The exit code must make no difference to the
    // caller.
    const json scripts[] = {
        {{"methods", {{"ferrowin/check_update", {{"stderr", "crashing\n"}, {"exitCode", 3}}}}}},
        {{"methods", {{"ferrowin/check_update", {{"noAnswer", true}}}, {"ferrowin/logout", {{"delayMs", 10}, {"exitCode", 0}}}}}},
    };
    for (const json &script : scripts) {
        StandInAgent agent;
        agent.setScript(script);
        const AgentSession link(agent);
        // The task is kept and not awaited yet, so the request is on its way while the test goes
        // on to bring the agent down.
        auto checkUpdate = link.session->response<json>("ferrowin/check_update", json::object());
        if (script["methods"].contains("ferrowin/logout")) {
            // The agent dies after it received the request it leaves unanswered.
            ASSERT_TRUE(agent.waitForReceived("ferrowin/check_update"));
            // Sent as a notification although the method is otherwise a request: the scripted exit
            // applies all the same, and no second answer is left pending.
            link.notify("ferrowin/logout", json::object());
        }
        const ProtocolTransportError error = thrownBy<ProtocolTransportError>([&] { TestSupport::await(std::move(checkUpdate)); });
        EXPECT_EQ(error.kind(), ProtocolTransportError::Kind::dataStreamClosed);
        EXPECT_TRUE(link.launched.waitForTermination());
    }
}

TEST(StandInAgent, AMalformedFrameEndsTheLinkWhileTheAgentRuns)
{
    StandInAgent agent;
    agent.setScript({{"methods", {{"ferrowin/check_update", {{"rawOutput", "Content-Length: none\r\n\r\n{}"}}}}}});
    const AgentSession link(agent);
    const ProtocolTransportError error = thrownBy<ProtocolTransportError>([&] { link.request("ferrowin/check_update"); });
    EXPECT_EQ(error.kind(), ProtocolTransportError::Kind::dataStreamClosed);
    // The process is alive, so the request failed because of the malformed frame and not because
    // the agent ended.
    EXPECT_TRUE(link.launched.link.process->isRunning());
    // The link has ended, so the process is stopped directly and not by an exit notification.
    link.launched.link.process->kill();
    EXPECT_TRUE(link.launched.waitForTermination());
}

TEST(StandInAgent, EchoesEachRequestsParamsInEchoMode)
{
    StandInAgent agent;
    const json completions = {{"prompt", ""}, {"completions", json::array()}};
    // In echo mode a method with a scripted result answers with it, and any other method gives its
    // params back. The second entry for stream-completions would answer null on the second call;
    // the loop below shows that echo mode stays with the first entry. The scripted error of
    // check_update is ignored.
    agent.setScript({{"echo", true},
                     {"methods",
                      {{"ferrowin/stream-completions", json::array({{{"result", completions}}, {{"result", nullptr}}})},
                       {"ferrowin/check_update", {{"error", {{"code", 1}, {"message", "no"}}}}}}}});
    const AgentSession link(agent);
    const json params = {{"text", std::string(100, 'x')}, {"n", 1}};
    EXPECT_EQ(link.request("anything/at-all", params), params);
    EXPECT_EQ(link.request("ferrowin/check_update", params), params) << "only a scripted result answers";
    for (int call = 0; call < 2; ++call)
        EXPECT_EQ(link.request("ferrowin/stream-completions", params), completions) << "the first behaviour's result, every time";
    link.notify("exit");
    EXPECT_TRUE(link.launched.waitForTermination());
}

TEST(StandInAgent, EchoModeAnswersWithTheRequestsIdAndParamsAsWritten)
{
    StandInAgent agent;
    agent.setScript({{"echo", true}});
    const Launched launched = launchAgent(agent);
    // A bare framed channel, because the answers are compared byte by byte. Reading and writing
    // the JSON again could turn -1.5e3 into -1500.0 or reorder members without the test noticing.
    const std::shared_ptr<DataChannel> channel = FramedDataChannel::create(launched.link.channel);
    // The id is null because a message that cannot be parsed has no id to refer to.
    const QByteArray parseError = R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})";
    // The params hold brackets and escaped quotes inside strings, which must not be taken for the
    // end of a value. The second message puts the method before the id, has blanks around
    // everything and no params, so its result is null. A method inside a result or an id inside
    // params does not make a message a request. Broken nesting, text after the object and plain
    // text each give the parse error.
    const struct
    {
        QByteArray message;
        QByteArray answer;
    } cases[] = {
        {R"({"jsonrpc":"2.0","id":7,"method":"m","params":{"a":["}",{"b":"\"]{"}],"c":[null,-1.5e3,true]}})",
         R"({"jsonrpc":"2.0","id":7,"result":{"a":["}",{"b":"\"]{"}],"c":[null,-1.5e3,true]}})"},
        {" { \"method\" : \"m\" ,\r\n \"id\" : \"x\" } ", R"({"jsonrpc":"2.0","id":"x","result":null})"},
        {R"({"id":12,"method":"m","params":["a\\",{"\\\"":"\\\\\"}"}]})", R"({"jsonrpc":"2.0","id":12,"result":["a\\",{"\\\"":"\\\\\"}"}]})"},
        // An answer and a notification get nothing; the next answer is the next request's.
        {R"({"jsonrpc":"2.0","id":8,"result":{"method":"m"}})", {}},
        {R"({"jsonrpc":"2.0","method":"m","params":{"id":9}})", {}},
        {R"({"id":10,"method":"m","params":[1,2}})", parseError},
        {R"({"id":11,"method":"m"} trailing)", parseError},
        {"not json", parseError},
    };
    for (const auto &[message, answer] : cases) {
        ChannelTestSupport::write(channel, message);
        // Nothing is read for a message without an answer. A wrong answer to it would be read in
        // the next case that expects one and fail there, so such a case must not come last.
        if (!answer.isEmpty()) {
            EXPECT_EQ(ChannelTestSupport::next(channel), answer) << message.toStdString();
        }
    }
    ChannelTestSupport::write(channel, exitNotification());
    EXPECT_TRUE(launched.waitForTermination());
}

TEST(StandInAgent, KeepsEachDocumentsTextAndRefusesCompletionsForOneNotOpen)
{
    StandInAgent agent;
    const AgentSession link(agent);
    // The blank is not percent-encoded, and the refusal below quotes the URI just as it was sent.
    const std::string uri = "file:///tmp/a b.swift";
    const json completionAtDocument = {{"uri", uri}, {"position", {{"line", 0}, {"character", 1}}}};
    // Sends a new request on each call, so it shows the text as the agent has it at that moment.
    // Notifications get no answer; a request sent after them is how the test sees their effect.
    const auto prompt = [&] { return link.request("ferrowin/stream-completions", completionAtDocument)["prompt"]; };
    const auto refusal = [&] { return thrownBy<JSONRPCResponseError>([&] { link.request("ferrowin/stream-completions", completionAtDocument); }); };
    const auto change = [&](const json &changes) {
        link.notify("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", 2}}}, {"contentChanges", changes}});
    };

    const json range = {{"start", {{"line", 0}, {"character", 4}}}, {"end", {{"line", 0}, {"character", 5}}}};
    change(json::array({{{"range", range}, {"rangeLength", 1}, {"text", "b"}}}));
    // The change above was sent before any didOpen, so the document is still unknown.
    const JSONRPCResponseError neverOpened = refusal();
    EXPECT_EQ(neverOpened.code(), -32603) << "a change does not open a document";
    EXPECT_EQ(neverOpened.message(), "Document [file:///tmp/a b.swift] is not opened yet.");

    link.notify("textDocument/didOpen", {{"textDocument", {{"uri", uri}, {"languageId", "swift"}, {"version", 0}, {"text", "let a = 1"}}}});
    EXPECT_EQ(prompt(), "let a = 1");
    change(json::array({{{"range", range}, {"rangeLength", 1}, {"text", "b"}}}));
    EXPECT_EQ(prompt(), "b") << "a change replaces the whole text";
    change(json::array());
    EXPECT_EQ(prompt(), "b") << "a report without changes changes nothing";
    link.notify("textDocument/didClose", {{"textDocument", {{"uri", uri}}}});
    // Closing forgets the text, and the document is refused as if it had never been opened.
    EXPECT_EQ(refusal().code(), -32603);

    // A request that names no document, as the link's own tests send it, gets the default answer.
    EXPECT_EQ(link.request("ferrowin/stream-completions", {{"position", {{"line", 0}, {"character", 0}}}})["completions"].size(), 1u);
}

// A request and its cancellation go out in one write, so that the agent reads them together,
// whatever the load.
TEST(StandInAgent, AnswersARequestCancelledWhileItWaitsWithRequestCancelled)
{
    StandInAgent agent;
    // The three behaviours of stream-completions serve requests 1 to 3 in turn: no answer, an
    // answer after 50 ms, and the default answer at once.
    agent.setScript({{"methods",
                      {{"ferrowin/stream-completions", json::array({{{"noAnswer", true}}, {{"delayMs", 50}}, json::object()})},
                       {"ferrowin/check_update", {{"delayMs", 100}}}}}});
    const Launched launched = launchAgent(agent);
    const std::shared_ptr<DataChannel> channel = FramedDataChannel::create(launched.link.channel);
    // Takes the message by value because it adds the protocol version to it.
    const auto frame = [](json message) {
        message["jsonrpc"] = "2.0";
        return MessageFramer::frame(QByteArray::fromStdString(message.dump()));
    };
    const auto requestFrame = [&](int id, const char *method) { return frame({{"id", id}, {"method", method}, {"params", json::object()}}); };
    const auto cancelFrame = [&](int id) { return frame({{"method", "$/cancelRequest"}, {"params", {{"id", id}}}}); };
    // Writes to the raw channel, since the frames are already made and two of them can go out as
    // one write. The framed channel on top would frame them again; it serves for reading and for
    // the exit.
    const auto send = [&](const QByteArray &frames) { ChannelTestSupport::write(launched.link.channel, frames); };
    const auto request = [&](int id, const char *method) { send(requestFrame(id, method)); };
    const auto cancel = [&](int id) { send(cancelFrame(id)); };
    // An ended stream is read as null, which fails the comparison, where taking the value of an
    // empty optional would be undefined.
    const auto nextAnswer = [&] { return json::parse(ChannelTestSupport::next(channel).value_or("null").toStdString()); };
    // -32800 is the Language Server Protocol's code for a cancelled request.
    const auto cancelled = [](int id) { return json{{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", -32800}, {"message", "Request cancelled"}}}}; };

    request(1, "ferrowin/stream-completions"); // never answered by the script
    // Two writes will do here: the script never answers request 1, so its cancellation cannot come
    // too late. Request 2 would be answered after 50 ms and needs the single write.
    cancel(1);
    EXPECT_EQ(nextAnswer(), cancelled(1));
    send(requestFrame(2, "ferrowin/stream-completions") + cancelFrame(2)); // answered after 50 ms by the script
    EXPECT_EQ(nextAnswer(), cancelled(2));

    // An id already answered, or never seen, changes nothing.
    request(3, "ferrowin/stream-completions");
    EXPECT_EQ(nextAnswer()["id"], 3);
    cancel(3);
    cancel(99);
    // Answered after 100 ms: the cancelled request's 50 ms are over by then, and it gave no
    // second answer.
    request(4, "ferrowin/check_update");
    EXPECT_EQ(nextAnswer(), json({{"jsonrpc", "2.0"}, {"id", 4}, {"result", {{"result", false}}}}));

    ChannelTestSupport::write(channel, exitNotification());
    EXPECT_TRUE(launched.waitForTermination());
    // The log has the cancellations for 1, 2, 3 and 99, also those that had no effect.
    EXPECT_EQ(agent.receivedMessages("$/cancelRequest").size(), 4u);
}
