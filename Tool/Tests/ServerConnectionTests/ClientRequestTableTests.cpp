/*
 * Pins down the client's outgoing messages: which method text each request and notification kind
 * has, and what its params look like on the wire. The request table drives the first half. Each
 * row is turned into a sample request with the params expected for it, sent to an agent that
 * echoes params back as the result, and compared both with the echo and with the message the agent
 * received. Separate tests cover custom requests and the factories' refusal of mismatched kinds.
 * Notifications are checked only by table lookup, with nothing sent.
 */
#include "AgentConnectionFixture.h"

#include <stdexcept>

namespace {

using Kind = ClientRequest::Kind;
using Shape = ClientRequest::ParamsShape;

// One row per request kind. The table's order matters too, since a test compares each row's index
// with the kind's number.
struct RequestRow
{
    Kind kind;
    const char *method;
    // Decides which ClientRequest factory sampleRequest() uses, and must equal what
    // ClientRequest::paramsShape() reports for the kind.
    Shape shape;
};

// The client's requests: kind, method text on the wire, what it carries as params.
const std::vector<RequestRow> requestTable{
    {Kind::initialize, "initialize", Shape::initialize},
    {Kind::shutdown, "shutdown", Shape::none},
    {Kind::workspaceExecuteCommand, "workspace/executeCommand", Shape::standardRecord},
    {Kind::workspaceInlayHintRefresh, "workspace/inlayHint/refresh", Shape::none},
    {Kind::workspaceWillCreateFiles, "workspace/willCreateFiles", Shape::standardRecord},
    {Kind::workspaceWillRenameFiles, "workspace/willRenameFiles", Shape::standardRecord},
    {Kind::workspaceWillDeleteFiles, "workspace/willDeleteFiles", Shape::standardRecord},
    {Kind::workspaceSymbol, "workspace/symbol", Shape::standardRecord},
    {Kind::workspaceSymbolResolve, "workspaceSymbol/resolve", Shape::standardRecord},
    {Kind::willSaveWaitUntil, "textDocument/willSaveWaitUntil", Shape::standardRecord},
    {Kind::completion, "textDocument/completion", Shape::standardRecord},
    {Kind::completionItemResolve, "completionItem/resolve", Shape::standardRecord},
    {Kind::hover, "textDocument/hover", Shape::position},
    {Kind::signatureHelp, "textDocument/signatureHelp", Shape::position},
    {Kind::declaration, "textDocument/declaration", Shape::position},
    {Kind::definition, "textDocument/definition", Shape::position},
    {Kind::typeDefinition, "textDocument/typeDefinition", Shape::position},
    {Kind::implementation, "textDocument/implementation", Shape::position},
    {Kind::diagnostic, "textDocument/diagnostic", Shape::standardRecord},
    {Kind::documentHighlight, "textDocument/documentHighlight", Shape::standardRecord},
    {Kind::documentSymbol, "textDocument/documentSymbol", Shape::standardRecord},
    {Kind::codeAction, "textDocument/codeAction", Shape::standardRecord},
    {Kind::codeActionResolve, "codeAction/resolve", Shape::standardRecord},
    {Kind::codeLens, "textDocument/codeLens", Shape::standardRecord},
    {Kind::codeLensResolve, "codeLens/resolve", Shape::standardRecord},
    {Kind::selectionRange, "textDocument/selectionRange", Shape::standardRecord},
    {Kind::linkedEditingRange, "textDocument/linkedEditingRange", Shape::standardRecord},
    {Kind::prepareCallHierarchy, "textDocument/prepareCallHierarchy", Shape::standardRecord},
    {Kind::prepareRename, "textDocument/prepareRename", Shape::position},
    {Kind::prepareTypeHierarchy, "textDocument/prepareTypeHierarchy", Shape::standardRecord},
    {Kind::rename, "textDocument/rename", Shape::standardRecord},
    {Kind::inlayHint, "textDocument/inlayHint", Shape::standardRecord},
    {Kind::inlayHintResolve, "inlayHint/resolve", Shape::standardRecord},
    {Kind::documentLink, "textDocument/documentLink", Shape::standardRecord},
    {Kind::documentLinkResolve, "documentLink/resolve", Shape::standardRecord},
    {Kind::documentColor, "textDocument/documentColor", Shape::standardRecord},
    {Kind::colorPresentation, "textDocument/colorPresentation", Shape::standardRecord},
    {Kind::formatting, "textDocument/formatting", Shape::standardRecord},
    {Kind::rangeFormatting, "textDocument/rangeFormatting", Shape::standardRecord},
    {Kind::onTypeFormatting, "textDocument/onTypeFormatting", Shape::standardRecord},
    {Kind::references, "textDocument/references", Shape::standardRecord},
    {Kind::foldingRange, "textDocument/foldingRange", Shape::standardRecord},
    {Kind::moniker, "textDocument/moniker", Shape::standardRecord},
    {Kind::semanticTokensFull, "textDocument/semanticTokens/full", Shape::standardRecord},
    {Kind::semanticTokensFullDelta, "textDocument/semanticTokens/full/delta", Shape::standardRecord},
    {Kind::semanticTokensRange, "textDocument/semanticTokens/range", Shape::standardRecord},
    {Kind::callHierarchyIncomingCalls, "callHierarchy/incomingCalls", Shape::standardRecord},
    {Kind::callHierarchyOutgoingCalls, "callHierarchy/outgoingCalls", Shape::standardRecord},
    {Kind::custom, "custom", Shape::jsonValue},
};

// Called twice for one sample, once for the request and once for the expected JSON, so it must
// give equal values on each call.
InitializeParams initializeParams()
{
    InitializeParams params;
    params.processId = 4242;
    params.clientInfo = ClientInfo{QStringLiteral("navello"), QStringLiteral("1.0.0")};
    return params;
}

const TextDocumentPositionParams positionParams{{QStringLiteral("file:///work/a.swift")}, {3, 14}};

// A request of the row's kind, and the params it must put on the wire.
std::pair<ClientRequest, nlohmann::json> sampleRequest(const RequestRow &row)
{
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // out a new shape.
    switch (row.shape) {
    case Shape::none:
        // A request without params is expected to carry null, not to lack the value.
        return {ClientRequest::withoutParams(row.kind), nullptr};
    case Shape::initialize:
        // The expected value comes from the same conversion to JSON that the type provides, so
        // this case compares the message with that conversion and not with hand-written keys.
        return {ClientRequest::initialize(initializeParams()), initializeParams()};
    case Shape::position:
        // The expected JSON is written out by hand, so a wrong key name or nesting in the
        // conversion of positionParams would show.
        return {ClientRequest::atPosition(row.kind, positionParams),
                {{"textDocument", {{"uri", "file:///work/a.swift"}}}, {"position", {{"line", 3}, {"character", 14}}}}};
    case Shape::standardRecord: {
        // The call-hierarchy shape, for every record: the dispatch carries any record unchanged.
        const nlohmann::json record = {{"item", {{"name", "run"}, {"kind", 12}}}, {"workDoneToken", "w1"}, {"partialResultToken", 7}};
        // The same record is given to the factory and expected back, including the two token
        // fields with their different types, text "w1" and number 7.
        return {ClientRequest::standard(row.kind, record), record};
    }
    case Shape::jsonValue:
        // The method sent is the given text and not the table's "custom", so the caller has to ask
        // the request for its method.
        return {ClientRequest::custom(QStringLiteral("ferrowin/logout"), nlohmann::json::object()), nlohmann::json::object()};
    }
    // Reached only when shape holds a value outside the cases above. It also keeps the function
    // from ending without a return value.
    throw std::logic_error("unknown shape");
}

// Makes GoogleTest show the method text for a row instead of a dump of its bytes.
void PrintTo(const RequestRow &row, std::ostream *out)
{
    *out << row.method;
}

class ClientRequestTable : public AgentConnectionFixture, public testing::WithParamInterface<RequestRow>
{
};

} // namespace

// Needs no agent: it only guards the table that the parameterized test below draws its rows from.
TEST(ClientRequestKinds, AreFortyNineInTheTablesOrder)
{
    // Stops the test when a kind is missing from the table or a row is surplus, because the
    // comparison by index would then mean little.
    ASSERT_EQ(int(requestTable.size()), ClientRequest::kindCount);
    // Each kind's number must equal its row's index: hover is 12 and custom, the last, is 48. A
    // kind inserted in the middle therefore needs its row at the same place.
    for (size_t i = 0; i < requestTable.size(); ++i)
        EXPECT_EQ(int(requestTable[i].kind), int(i)) << requestTable[i].method;
}

TEST_P(ClientRequestTable, GoesOutUnderItsMethodWithItsParams)
{
    const RequestRow &row = GetParam();
    // The static lookups are checked against the row first, apart from anything that is sent.
    EXPECT_EQ(ClientRequest::methodValue(row.kind), row.method);
    EXPECT_EQ(ClientRequest::paramsShape(row.kind), row.shape);

    // The echo is what lets a single test check every shape, as the result is simply the params
    // that went out.
    startAgent({{"echo", true}});
    const auto [request, wireParams] = sampleRequest(row);
    // Taken from the request and not from the row: for the custom row this is "ferrowin/logout",
    // while row.method is "custom".
    const std::string method = request.method().toStdString();
    // Asking for plain JSON as the response type lets any echoed value through, from null to a
    // nested record.
    const nlohmann::json echoed = TestSupport::await(connection->sendRequest<nlohmann::json>(request));

    EXPECT_EQ(echoed, wireParams);
    const std::vector<Json> received = agent.receivedMessages(method);
    // Exactly one message under this method, so a request sent twice would fail. It also guards
    // the access to the first element below.
    ASSERT_EQ(received.size(), 1u) << method;
    // The id is 1 because this is the first request on a new connection. For shutdown the whole
    // message is {"jsonrpc":"2.0","id":1,"method":"shutdown","params":null}, with the null written
    // out.
    EXPECT_EQ(received[0], (Json{{"jsonrpc", "2.0"}, {"id", 1}, {"method", method}, {"params", Json(wireParams)}}));
}

INSTANTIATE_TEST_SUITE_P(Kinds, ClientRequestTable, testing::ValuesIn(requestTable), [](const testing::TestParamInfo<RequestRow> &info) {
    // GoogleTest accepts only letters, digits and underscores in instance names, and they must be
    // unique. Thus "textDocument/semanticTokens/full" becomes "textDocument_semanticTokens_full".
    std::string name = info.param.method;
    // The cast is needed because std::isalnum has undefined behaviour for a negative char.
    std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
});

using CustomRequests = AgentConnectionFixture;

// A custom request takes any JSON value as params, so an object, a text, an array and null are
// sent over one connection.
TEST_F(CustomRequests, SendTheirOwnMethodTextAndParamsUnchanged)
{
    startAgent({{"echo", true}});
    // The first row uses the text "custom" itself, which must go out like any other method. The
    // second and third share a method, so only their params tell them apart.
    const std::vector<std::pair<QString, nlohmann::json>> requests{
        {QStringLiteral("custom"), {{"a", 1}}},
        {QStringLiteral("ferrowin/stream-completions"), "text"},
        {QStringLiteral("ferrowin/stream-completions"), nlohmann::json::array({1, "two"})},
        {QStringLiteral("ferrowin/check_update"), nullptr},
    };
    // Each request is awaited before the next is sent, which makes the last message received the
    // one for this row.
    for (const auto &[method, params] : requests) {
        EXPECT_EQ(TestSupport::await(connection->sendRequest<nlohmann::json>(ClientRequest::custom(method, params))), params);
        const Json sent = agent.receivedMessages().back();
        EXPECT_EQ(sent["method"], method.toStdString());
        EXPECT_EQ(sent["params"], Json(params));
    }
}

// Each factory compares the kind's shape with the one it builds and throws, so a mismatch fails
// when the request is made and not at the agent.
TEST(ClientRequestFactories, RefuseParamsOfTheWrongShapeForTheKind)
{
    EXPECT_THROW(ClientRequest::standard(Kind::hover, nlohmann::json::object()), std::invalid_argument);
    // Completion is listed as a standardRecord, so the position factory refuses it even though
    // hover, with its position shape, is accepted there.
    EXPECT_THROW(ClientRequest::atPosition(Kind::completion, positionParams), std::invalid_argument);
    EXPECT_THROW(ClientRequest::withoutParams(Kind::initialize), std::invalid_argument);
    // Custom kinds must go through ClientRequest::custom(), which also takes the method text that
    // standard() has no argument for.
    EXPECT_THROW(ClientRequest::standard(Kind::custom, nlohmann::json::object()), std::invalid_argument);
}

namespace {

using NotificationKind = ClientNotification::Kind;

// Notifications have no shape column because the test below looks only at the number and the
// method text.
struct NotificationRow
{
    NotificationKind kind;
    const char *method;
};

// Kept in the order of the enumerators, as the request table is, but without a custom row.
const std::vector<NotificationRow> notificationTable{
    {NotificationKind::didOpen, "textDocument/didOpen"},
    {NotificationKind::didChange, "textDocument/didChange"},
    {NotificationKind::didClose, "textDocument/didClose"},
    {NotificationKind::willSave, "textDocument/willSave"},
    {NotificationKind::didSave, "textDocument/didSave"},
    {NotificationKind::cancelRequest, "$/cancelRequest"},
    {NotificationKind::setTrace, "$/setTrace"},
    {NotificationKind::didChangeWatchedFiles, "workspace/didChangeWatchedFiles"},
    {NotificationKind::workDoneProgressCancel, "window/workDoneProgress/cancel"},
    {NotificationKind::didChangeWorkspaceFolders, "workspace/didChangeWorkspaceFolders"},
    {NotificationKind::didChangeConfiguration, "workspace/didChangeConfiguration"},
    {NotificationKind::didCreateFiles, "workspace/didCreateFiles"},
    {NotificationKind::didRenameFiles, "workspace/didRenameFiles"},
    {NotificationKind::didDeleteFiles, "workspace/didDeleteFiles"},
    {NotificationKind::initialized, "initialized"},
    {NotificationKind::exit, "exit"},
};

} // namespace

TEST(ClientNotificationKinds, RouteToTheProtocolsMethods)
{
    // Sixteen rows are expected to cover the kinds. A mismatch ends the test before the rows are
    // compared.
    ASSERT_EQ(int(notificationTable.size()), ClientNotification::kindCount);
    for (size_t i = 0; i < notificationTable.size(); ++i) {
        // For example, cancelRequest must be number 5 and exit, the last, number 15.
        EXPECT_EQ(int(notificationTable[i].kind), int(i));
        // The text is compared in full, with the leading "$/" of cancelRequest and setTrace as
        // part of the method.
        EXPECT_EQ(ClientNotification::methodOf(notificationTable[i].kind), notificationTable[i].method);
    }
}
