/*
 * Has a test agent send requests of its own as soon as it is initialized, and checks both ends of
 * the exchange: what the connection's event stream yields and what the agent gets back. The order
 * of steps decides each case: the agent is started, the event stream is taken or not,
 * sendInitialized() sets the requests off, and waitForMarker() holds the test until it may look.
 * The later suites vary how the consumer gives up the stream and which methods and params are let
 * through. The last test checks the lookup table of request kinds without an agent.
 */
#include "AgentConnectionFixture.h"

#include <Support/NamedRow.h>

namespace {

// With std::nullopt the "params" key is left out, while Json(nullptr) writes "params": null. The
// table of relay cases needs both forms.
Json agentRequest(Json id, const char *method, std::optional<Json> params)
{
    Json request{{"id", std::move(id)}, {"method", method}};
    if (params)
        request["params"] = std::move(*params);
    return request;
}

class AgentRequests : public AgentConnectionFixture
{
protected:
    // Starts the agent, which sends the requests when it is initialized; with a consumer, the
    // connection's event stream is taken before anything arrives.
    void run(Json requests, bool withConsumer)
    {
        // The agent only holds the requests at this point. They go out after sendInitialized(),
        // which leaves room to take the stream first.
        startAgent(sendingWhenInitialized(std::move(requests)));
        if (withConsumer)
            events = connection->takeEventSequence();
        sendInitialized();
        // ASSERT_TRUE returns from the enclosing function, so run() has to return void.
        ASSERT_TRUE(waitForMarker());
    }

    // Stays null when run() is called without a consumer. Resetting it gives up the test's own
    // hold on the stream.
    std::shared_ptr<AsyncStream<ConnectionEvent>> events;
};

} // namespace

TEST_F(AgentRequests, WithoutAConsumerTheyAreAnsweredMethodNotFound)
{
    // One numeric and one text id, since JSON-RPC allows both and the answer must carry the id
    // back.
    run({agentRequest(7, "workspace/configuration", Json{{"items", Json::array()}}), agentRequest("seven", "ferrowin/ask", Json::object())},
        false);

    for (const Json &id : {Json(7), Json("seven")}) {
        const std::optional<Json> answer = answerTo(id);
        ASSERT_TRUE(answer) << id;
        EXPECT_EQ((*answer)["error"]["code"], OxServerConnection::methodNotFound);
        EXPECT_EQ((*answer)["error"]["message"], "Method not found");
        // A JSON-RPC response holds either a result or an error, not both.
        EXPECT_FALSE(answer->contains("result"));
    }
}

TEST_F(AgentRequests, AConsumerReceivesThemAndItsReplyReachesTheAgent)
{
    run({agentRequest(8, "workspace/configuration", Json{{"items", Json::array({Json{{"section", "navello"}}})}})}, true);

    const std::optional<ConnectionEvent> event = TestSupport::await(nextOf(events));
    ASSERT_TRUE(event);
    // std::get throws if the event is of another kind, which also fails the test.
    const auto &relayed = std::get<ConnectionEvent::Request>(event->value);
    EXPECT_EQ(relayed.id, JSONId(qint64(8)));
    EXPECT_EQ(relayed.request.kind, ServerRequest::Kind::workspaceConfiguration);
    // The extra parentheses keep the commas inside the braces from being read as further macro
    // arguments.
    EXPECT_EQ(relayed.request.params, (nlohmann::json{{"items", nlohmann::json::array({nlohmann::json{{"section", "navello"}}})}}));

    // The reply is awaited before the agent's side is examined, so the lookup below does not race
    // with the sending.
    TestSupport::await(relayed.request.reply(nlohmann::json::array({nlohmann::json{{"enabled", true}}})));
    const std::optional<Json> answer = answerTo(8);
    ASSERT_TRUE(answer);
    // Compares the whole message, so a stray "error" or other additional key would fail too.
    EXPECT_EQ(*answer, (Json{{"jsonrpc", "2.0"}, {"id", 8}, {"result", Json::array({Json{{"enabled", true}}})}}));
}

namespace {

// How the consumer lets go of the event stream.
enum class LetGo {
    dropBeforeTheRequest,       // lets go of its hold before the request arrives
    dropWithTheRequestUnread,   // lets go of its hold with the request relayed and unread
    cancelWithTheRequestUnread, // cancels the stream instead
    dropTheTakenRequest,        // takes the request and lets go of it without answering
};

std::string nameOf(LetGo letGo)
{
    // Indexed by the enumerator's value, so the order must match LetGo: dropTheTakenRequest is 3
    // and gives "DropTheTakenRequest". A new enumerator needs a name at the same place.
    const char *const names[] = {"DropBeforeTheRequest", "DropWithTheRequestUnread", "CancelWithTheRequestUnread", "DropTheTakenRequest"};
    return names[int(letGo)];
}

// GoogleTest finds this by argument-dependent lookup and prints the name of the case in its
// messages.
void PrintTo(LetGo letGo, std::ostream *out)
{
    *out << nameOf(letGo);
}

class ConsumerLettingGo : public AgentRequests, public testing::WithParamInterface<LetGo>
{
};

} // namespace

TEST_P(ConsumerLettingGo, LeavesNoAgentRequestUnanswered)
{
    // Repeats the steps of run() because the first case has to drop the stream between taking it
    // and sendInitialized().
    startAgent(sendingWhenInitialized({agentRequest(9, "workspace/workspaceFolders", std::nullopt)}));
    events = connection->takeEventSequence();
    if (GetParam() == LetGo::dropBeforeTheRequest)
        events.reset();
    sendInitialized();
    ASSERT_TRUE(waitForMarker());
    // The remaining cases act after the marker, when the request has already come in with the
    // stream still held.
    if (GetParam() == LetGo::dropWithTheRequestUnread) {
        events.reset();
    } else if (GetParam() == LetGo::cancelWithTheRequestUnread) {
        // The test keeps its pointer here, so the answer must come from the cancelling and not
        // from the stream's destruction.
        events->cancel();
    } else if (GetParam() == LetGo::dropTheTakenRequest) {
        // The event is local to this branch, so the taken request is destroyed at the closing
        // brace with no reply made.
        const std::optional<ConnectionEvent> event = TestSupport::await(nextOf(events));
        ASSERT_TRUE(event && std::holds_alternative<ConnectionEvent::Request>(event->value));
    }

    // Whichever way was taken, the agent must see the same error as if there had been no consumer.
    const std::optional<Json> answer = answerTo(9);
    ASSERT_TRUE(answer);
    EXPECT_EQ((*answer)["error"]["code"], OxServerConnection::methodNotFound);
    EXPECT_EQ((*answer)["error"]["message"], "Method not found");
}

// The last argument names the instances, for example
// Ways/ConsumerLettingGo.LeavesNoAgentRequestUnanswered/DropBeforeTheRequest.
INSTANTIATE_TEST_SUITE_P(Ways, ConsumerLettingGo,
                         testing::Values(LetGo::dropBeforeTheRequest, LetGo::dropWithTheRequestUnread, LetGo::cancelWithTheRequestUnread,
                                         LetGo::dropTheTakenRequest),
                         [](const testing::TestParamInfo<LetGo> &info) { return nameOf(info.param); });

struct RelayCase
{
    const char *name;
    const char *method;
    // nullopt sends no "params" key; a Json null sends an explicit null.
    std::optional<Json> params;
    ServerRequest::Kind kind; // when relayed
    // When false, the test expects no event, a printed failure and an invalidParams answer, and
    // does not look at kind.
    bool relayed;
};

using TestSupport::PrintTo;

class AgentRequestKinds : public AgentRequests, public testing::WithParamInterface<RelayCase>
{
};

TEST_P(AgentRequestKinds, AreRelayedWhenTheirParamsArePresentOrNotNeeded)
{
    const RelayCase &example = GetParam();
    // Capturing starts before the agent does and ends after the marker, so it spans the whole
    // relaying.
    testing::internal::CaptureStdout();
    run({agentRequest(5, example.method, example.params)}, true);
    const std::string printed = testing::internal::GetCapturedStdout();
    // This must come before the read below: with the stream ended, a row that relays nothing gets
    // an empty optional rather than a read left pending.
    connection.reset(); // ends the event stream after what was yielded

    const std::optional<ConnectionEvent> event = TestSupport::await(nextOf(events));
    if (example.relayed) {
        ASSERT_TRUE(event);
        const ServerRequest &request = std::get<ConnectionEvent::Request>(event->value).request;
        EXPECT_EQ(request.kind, example.kind);
        EXPECT_EQ(request.method, QString::fromUtf8(example.method));
        // Params that were left out are expected as null: WorkspaceFoldersWithoutParams sends no
        // key and the consumer sees a null value.
        EXPECT_EQ(request.params, nlohmann::json(example.params.value_or(nullptr)));
        EXPECT_EQ(printed, "");
    } else {
        EXPECT_FALSE(event);
        // Only the prefix is fixed; the reason after it may vary.
        EXPECT_THAT(printed, testing::StartsWith("failed to relay request: "));
        // The agent is told instead of waiting for ever.
        const std::optional<Json> answer = answerTo(5);
        ASSERT_TRUE(answer);
        EXPECT_EQ((*answer)["error"]["code"], OxServerConnection::invalidParams);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, AgentRequestKinds,
    testing::Values(RelayCase{"ConfigurationWithoutParams", "workspace/configuration", std::nullopt, ServerRequest::Kind::workspaceConfiguration, false},
                    RelayCase{"ConfigurationWithNullParams", "workspace/configuration", Json(nullptr), ServerRequest::Kind::workspaceConfiguration, false},
                    RelayCase{"WorkspaceFoldersWithoutParams", "workspace/workspaceFolders", std::nullopt, ServerRequest::Kind::workspaceFolders, true},
                    RelayCase{"CodeLensRefreshWithoutParams", "workspace/codeLens/refresh", std::nullopt, ServerRequest::Kind::codeLensRefresh, true},
                    RelayCase{"ShowDocument", "window/showDocument", Json{{"uri", "file:///a.swift"}}, ServerRequest::Kind::showDocument, true},
                    RelayCase{"OtherMethodIsCustom", "ferrowin/confirm", Json{{"question", "continue?"}}, ServerRequest::Kind::custom, true},
                    RelayCase{"MethodNamedCustom", "custom", Json::array({1, 2}), ServerRequest::Kind::custom, true},
                    RelayCase{"OtherMethodWithoutParams", "ferrowin/confirm", std::nullopt, ServerRequest::Kind::custom, false}),
    TestSupport::RowName());

// Eleven rows: the ten standard requests and custom, which stands for every other method.
TEST(ServerRequestTable, NamesTheTenStandardServerRequests)
{
    using Kind = ServerRequest::Kind;
    const std::vector<std::tuple<Kind, const char *, bool>> table{
        {Kind::workspaceConfiguration, "workspace/configuration", true},
        {Kind::workspaceFolders, "workspace/workspaceFolders", false},
        {Kind::applyEdit, "workspace/applyEdit", true},
        {Kind::registerCapability, "client/registerCapability", true},
        {Kind::unregisterCapability, "client/unregisterCapability", true},
        {Kind::codeLensRefresh, "workspace/codeLens/refresh", false},
        {Kind::semanticTokensRefresh, "workspace/semanticTokens/refresh", false},
        {Kind::showMessageRequest, "window/showMessageRequest", true},
        {Kind::showDocument, "window/showDocument", true},
        {Kind::workDoneProgressCreate, "window/workDoneProgress/create", true},
        {Kind::custom, "custom", true},
    };
    // A kind added without a row here fails at once, before the loop could pass over it.
    ASSERT_EQ(int(table.size()), ServerRequest::kindCount);
    for (const auto &[kind, method, requiresParams] : table) {
        EXPECT_EQ(ServerRequest::methodValue(kind), method);
        // Checks the way back from text to kind, so the two lookups must agree for each row.
        EXPECT_EQ(ServerRequest::kindOf(QString::fromUtf8(method)), kind) << method;
        EXPECT_EQ(ServerRequest::requiresParams(kind), requiresParams) << method;
    }
    // Matching is case-sensitive: a method that differs only in capitals is treated as custom.
    EXPECT_EQ(ServerRequest::kindOf(QStringLiteral("Workspace/Configuration")), Kind::custom);
}
