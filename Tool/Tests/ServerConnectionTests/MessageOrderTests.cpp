/*
 * Checks that messages sent back to back reach the agent in the order of the calls, be they
 * requests, notifications or a mix. Each row lists the messages; the test sends them all without
 * awaiting any, waits until the agent has recorded enough, and compares the recorded method names
 * with the list. A row can also state how the agent process must end.
 */
#include "AgentConnectionFixture.h"

#include <Support/AgentLinkSupport/ProcessExitPrinter.h>
#include <Support/NamedRow.h>

#include <QList>

namespace {

// One message the host sends: a request (not awaited) or a notification.
struct Sent
{
    const char *method;
    bool isRequest;
};

struct OrderCase
{
    const char *name;
    std::vector<Sent> messages;
    // How the agent ends, when the messages end it.
    std::optional<ProcessExit> exit = std::nullopt;
};

using TestSupport::PrintTo;


// Joins the agent fixture with the row parameter; googletest builds a new fixture for each row, so
// no recorded message carries over.
class MessageOrder : public AgentConnectionFixture, public testing::WithParamInterface<OrderCase>
{
};

} // namespace

TEST_P(MessageOrder, TheAgentReceivesTheMessagesInTheOrderTheyWereSent)
{
    startAgent(Json::object());
    const nlohmann::json document{{"textDocument", {{"uri", "file:///work/a.swift"}}}};

    // All sent in one turn of the event loop, none awaited before the next is sent.
    std::vector<QCoro::Task<nlohmann::json>> requests;
    // The tasks are kept in two lists because their result types differ; `expected` alone holds
    // the order across both.
    std::vector<QCoro::Task<void>> notifications;
    std::vector<std::string> expected;
    for (const Sent &message : GetParam().messages) {
        const QString method = QString::fromUtf8(message.method);
        if (message.isRequest)
            requests.push_back(connection->sendRequest<nlohmann::json>(ClientRequest::custom(method, document)));
        else
            notifications.push_back(connection->sendNotification(document, method));
        expected.push_back(message.method);
    }

    // Reaching the count ends the wait, but the comparison below is exact, so a surplus message
    // already recorded still fails the test.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return agent.receivedMessages().size() >= expected.size(); }));
    std::vector<std::string> received;
    for (const Json &message : agent.receivedMessages())
        received.push_back(message.value("method", std::string()));
    EXPECT_EQ(received, expected);
    // Set only for shutdown followed by exit, where the agent must end with code 0.
    if (GetParam().exit) {
        EXPECT_EQ(TestSupport::await(process.process->exited()), *GetParam().exit);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, MessageOrder,
    testing::Values(OrderCase{"RequestThenNotification", {{"ferrowin/stream-completions", true}, {"textDocument/didClose", false}}},
                    OrderCase{"NotificationThenRequest", {{"textDocument/didOpen", false}, {"ferrowin/stream-completions", true}}},
                    OrderCase{"Interleaved",
                              {{"ferrowin/stream-completions", true},
                               {"textDocument/didChange", false},
                               {"ferrowin/stream-completions", true},
                               {"textDocument/didClose", false}}},
                    OrderCase{"ShutdownThenExit", {{"shutdown", true}, {"exit", false}}, ProcessExit{0, false}}),
    TestSupport::RowName());
