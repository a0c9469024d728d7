#include "AgentConnectionFixture.h"

#include <LspService/LanguageServer/JSONRPCCoding.h>
#include <LspService/LanguageServer/MessageFramer.h>

#include <Support/NamedRow.h>

#include <string>

namespace {

// Where the message nests its arrays.
enum class Shape { notificationParams, responseResult, errorData };

struct NestedMessage
{
    const char *name;
    Shape shape;
    // The arrays and objects around the innermost value, the message's own object included.
    int levels;
    bool refused;
};

using TestSupport::PrintTo;

std::string nestedArrays(int levels)
{
    return std::string(std::size_t(levels), '[') + std::string(std::size_t(levels), ']');
}

// The row's message; the response and the error answer the first request (id 1).
std::string messageOf(const NestedMessage &row)
{
    switch (row.shape) {
    case Shape::notificationParams:
        return R"({"jsonrpc":"2.0","method":"ferrowin/server-log","params":)" + nestedArrays(row.levels) + "}";
    case Shape::responseResult:
        return R"({"jsonrpc":"2.0","id":1,"result":)" + nestedArrays(row.levels) + "}";
    case Shape::errorData:
        return R"({"jsonrpc":"2.0","id":1,"error":{"code":1,"message":"m","data":)" + nestedArrays(row.levels - 1) + "}}";
    }
    return {};
}

std::string framed(std::initializer_list<std::string> messages)
{
    std::string output;
    for (const std::string &message : messages)
        output += MessageFramer::frame(QByteArray::fromStdString(message)).toStdString();
    return output;
}

ClientRequest customRequest(const char *method)
{
    return ClientRequest::custom(QString::fromLatin1(method), nlohmann::json::object());
}

class NestedMessages : public AgentConnectionFixture, public testing::WithParamInterface<NestedMessage>
{
};

} // namespace

// Copying, masking and writing a JSON value recurse once per level: a message nested deeper than
// any agent writes is refused as it is read, like any other message that cannot be read, and the
// link goes on with the next one.
TEST_P(NestedMessages, BeyondTheBoundAreRefusedAsUnreadableAndTheLinkGoesOn)
{
    const NestedMessage &row = GetParam();
    // The agent writes the row's message, the marker and then the answer to the first request.
    const std::string answer = R"({"jsonrpc":"2.0","id":1,"result":{"result":true}})";
    const std::string marker = R"({"jsonrpc":"2.0","method":"ferrowin/server-log","params":"marker"})";
    testing::internal::CaptureStdout();
    startAgent({{"methods", {{"ferrowin/logout", {{"rawOutput", framed({messageOf(row), marker, answer})}, {"noAnswer", true}}}}}});

    EXPECT_EQ(TestSupport::await(connection->sendRequest<nlohmann::json>(customRequest("ferrowin/logout"))), (Json{{"result", true}}));
    EXPECT_TRUE(waitForMarker());
    EXPECT_EQ(TestSupport::await(connection->sendRequest<nlohmann::json>(customRequest("ferrowin/check_update"))), (Json{{"result", false}}));

    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, row.refused ? "startMonitoringSession/error\n" : "");
    const QString serverLog = QStringLiteral("[ServerLog]:") + QString::fromStdString(nestedArrays(row.levels));
    EXPECT_EQ(log->messagesContaining(serverLog).size(), row.refused ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, NestedMessages,
    testing::Values(NestedMessage{"NotificationFarBeyond", Shape::notificationParams, 100'000, true},
                    NestedMessage{"ResponseFarBeyond", Shape::responseResult, 100'000, true},
                    NestedMessage{"ErrorDataFarBeyond", Shape::errorData, 100'000, true},
                    NestedMessage{"NotificationJustBeyond", Shape::notificationParams, JSONRPCCoding::deepestNesting + 1, true},
                    NestedMessage{"NotificationAtTheBound", Shape::notificationParams, JSONRPCCoding::deepestNesting, false}),
    TestSupport::RowName());
