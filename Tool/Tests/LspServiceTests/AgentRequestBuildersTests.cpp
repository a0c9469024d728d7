/*
 * Checks that each request wrapper or builder yields the right method name and params, first on
 * the built object and then as received by an agent process. One table lists the requests with
 * their expected method and JSON, and both parameterised tests run over every row. The second test
 * starts a scripted agent, sends the request over a real connection and reads back what the agent
 * recorded. The accept notification is checked apart from the table, because it is not a request.
 */
#include <LspService/AgentRequestBuilders.h>
#include <LspService/LanguageServer/OxProcessChannel.h>
#include <LspService/LanguageServer/OxServerConnection.h>
#include <LspService/OxAcceptCompletion.h>
#include <LspService/OxAgentRequest.h>

#include <Support/AwaitHelpers.h>
#include <Support/StandInAgent/StandInAgent.h>
#include <Support/NamedRow.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using nlohmann::json;

// Checked while compiling: a wrapper that no longer meets the protocol stops the build here, with
// no test run needed.
static_assert(OxRequestProtocol<OxPkceOauth> && OxRequestProtocol<OxLogout> && OxRequestProtocol<OxSetRuntimeEndpoint>
              && OxRequestProtocol<OxCheckUpdate> && OxRequestProtocol<OxCompletions>);
static_assert(OxNotificationProtocol<OxAcceptCompletion>);
// Pins the answer type each wrapper declares, which the protocol checks above do not name.
static_assert(std::is_same_v<OxCompletions::Response, CompletionsResponse> && std::is_same_v<OxCheckUpdate::Response, CheckUpdateResponse>);

namespace {

// The expected params are JSON text, parsed anew by each test, and are written independently of
// the records that build the request.
struct BuiltRequest
{
    const char *name;
    ClientRequest request;
    const char *method;
    const char *params;
};

using TestSupport::PrintTo;

CompletionRequest completionAt(Position position)
{
    // Of the three options only the first is set, to false, so extOptions must go out with that
    // single key.
    return CompletionRequest{"file:///tmp/a b.swift", 1, 4, true, position, CompletionExtOptions{false, std::nullopt, std::nullopt}};
}

AuthRequest signedInUser()
{
    AuthRequest request;
    request.user = "u";
    request.token = "t";
    return request;
}

// The table is filled during static initialisation, so each request is built before main runs. A
// new row is covered by both parameterised tests without further code.
const BuiltRequest builtRequests[] = {
    {"PkceOauth", OxPkceOauth{{"u", "n", "t", "r"}}.request(), "ferrowin/pkce-oauth", R"({"user":"u","nickname":"n","token":"t","refreshToken":"r"})"},
    {"Logout", OxLogout{{}}.request(), "ferrowin/logout", R"({})"},
    {"CheckUpdate", OxCheckUpdate{{true}}.request(), "ferrowin/check_update", R"({"rejectOnError":true})"},
    {"SetRuntimeEndpoint", OxSetRuntimeEndpoint{{"https://e.example"}}.request(), "ferrowin/set-runtime-endpoint", R"({"endpoint":"https://e.example"})"},
    {"Completions", OxCompletions{completionAt({2, 3})}.request(), "ferrowin/stream-completions",
     R"({"uri":"file:///tmp/a b.swift","eol":1,"indentSize":4,"insertSpaces":true,"position":{"line":2,"character":3},
         "extOptions":{"forceCompletionSingleline":false}})"},
    {"Authentication", oxAuthenticationRequest(signedInUser()), "ferrowin/authentication", R"({"user":"u","token":"t"})"},
    {"EmptyAuthentication", oxAuthenticationRequest(AuthRequest{}), "ferrowin/authentication", R"({})"},
    {"DeviceCode", oxDeviceCodeRequest({true}), "ferrowin/oauth-device-code", R"({"force":true})"},
    {"DeviceToken", oxDeviceTokenRequest({"d", "U-1", 1712345678901, 5000}), "ferrowin/oauth-device-token",
     R"({"deviceCode":"d","userCode":"U-1","expiresAt":1712345678901,"intervalMs":5000})"},
};

class AgentRequestBuilders : public testing::TestWithParam<BuiltRequest>
{
};

} // namespace

TEST_P(AgentRequestBuilders, GiveTheCustomRequestOfTheMethodWithTheRecordAsParams)
{
    const BuiltRequest &built = GetParam();
    EXPECT_EQ(built.request.kind(), ClientRequest::Kind::custom);
    EXPECT_EQ(built.request.method(), built.method);
    EXPECT_EQ(built.request.params(), json::parse(built.params));
}

// What reaches a real agent: the method and the params as written, numbers digit for digit,
// flags as true and false, and no key for an absent member.
TEST_P(AgentRequestBuilders, ReachTheAgentAsBuilt)
{
    const BuiltRequest &built = GetParam();
    TestSupport::StandInAgent agent;
    agent.setScript({{"echo", true}});
    // The agent's environment is handed over at launch, so the agent object has to exist before
    // the process is started.
    const LaunchParameters parameters{TestSupport::StandInAgent::executablePath(), {}, agent.environment(), std::nullopt};
    const AgentProcessChannel process = TestSupport::await(oxProcessChannel(parameters, {}));
    const std::shared_ptr<OxServerConnection> connection = OxServerConnection::create(process.channel);

    // Waiting for the answer makes sure the agent has received the request before its record is
    // read. The answer itself is not looked at.
    TestSupport::await(connection->sendRequest<json>(built.request));

    const std::vector<TestSupport::StandInAgent::Json> received = agent.receivedMessages(built.method);
    // Ends the test on a wrong count, since the first message is indexed next.
    ASSERT_EQ(received.size(), 1u);
    // Compared as written, with the keys in one order on both sides.
    EXPECT_EQ(json::parse(received[0]["params"].dump()).dump(), json::parse(built.params).dump());
}

INSTANTIATE_TEST_SUITE_P(Methods, AgentRequestBuilders, testing::ValuesIn(builtRequests),
                         TestSupport::RowName());

TEST(AgentNotificationWrapper, AnAcceptedCompletionGoesOutUnderItsOwnPrefix)
{
    // The outer braces make the wrapper, the inner ones the record it carries.
    const OxAcceptCompletion accepted{{"c-1", "let x = 1", "file:///tmp/a.swift", Position{2, 4}, Position{2, 4}}};
    // The method belongs to the type, not to one notification, and starts with ferrowin-notify/
    // where the requests above start with ferrowin/.
    EXPECT_EQ(OxAcceptCompletion::method(), "ferrowin-notify/accept-completion");
    EXPECT_EQ(accepted.params(), json::parse(R"({"completionId":"c-1","snippet":"let x = 1","uri":"file:///tmp/a.swift",
                                                 "position":{"line":2,"character":4},"insertPosition":{"line":2,"character":4}})"));
}
