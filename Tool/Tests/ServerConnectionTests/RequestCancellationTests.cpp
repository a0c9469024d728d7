/*
 * Tests that cancelling through a request's handle touches that request alone, even after its
 * connection was replaced, and that a closed link starts no request. startRequest gives back a
 * handle, which carries the id and can cancel, and a result task that is awaited separately. The
 * tests depend on ids counting up from 1 on each new connection.
 */
#include "AgentConnectionFixture.h"

#include <LspService/CompletionsResponse.h>
#include <Support/AgentLinkSupport/OxJSONRPCSessionTestAccess.h>

using Kind = ProtocolTransportError::Kind;
using RequestCancellation = AgentConnectionFixture;

namespace {

ClientRequest completionsAt(int line)
{
    return ClientRequest::custom(QStringLiteral("ferrowin/stream-completions"), nlohmann::json{{"position", {{"line", line}, {"character", 0}}}});
}

} // namespace

TEST_F(RequestCancellation, CancelsExactlyTheRequestItsHandleNames)
{
    // The first completion request is never answered; the second is, at once.
    startAgent({{"methods", {{"ferrowin/stream-completions", Json::array({Json{{"noAnswer", true}}, Json::object()})}}}});
    StartedRequest<CompletionsResponse> first = connection->startRequest<CompletionsResponse>(completionsAt(1));
    StartedRequest<CompletionsResponse> second = connection->startRequest<CompletionsResponse>(completionsAt(2));
    EXPECT_EQ(first.handle.id(), 1);
    EXPECT_EQ(second.handle.id(), 2);
    EXPECT_EQ(connection->currentRequestId(), 3);
    // Both requests must have arrived first, so that the cancellation concerns one the agent
    // already holds.
    ASSERT_TRUE(agent.waitForReceived("ferrowin/stream-completions", 2));

    TestSupport::await(first.handle.cancel());
    EXPECT_EQ(transportFailureOf(std::move(first.result)), Kind::cancelledRequest);
    EXPECT_EQ(TestSupport::await(std::move(second.result)).completions.at(0).range.start, (Position{2, 0}));
    ASSERT_TRUE(agent.waitForReceived("$/cancelRequest"));
    EXPECT_EQ(agent.receivedMessages("$/cancelRequest").at(0)["params"], (Json{{"id", 1}}));
}

TEST_F(RequestCancellation, AHandleCancelsNothingOnTheConnectionThatReplacedItsOwn)
{
    const Json unanswered{{"methods", {{"ferrowin/stream-completions", {{"noAnswer", true}}}}}};
    startAgent(unanswered);
    StartedRequest<CompletionsResponse> old = connection->startRequest<CompletionsResponse>(completionsAt(1));
    ASSERT_TRUE(agent.waitForReceived("ferrowin/stream-completions"));
    // Only the connection goes; the handle in `old` stays behind and still names id 1.
    connection.reset();
    EXPECT_EQ(transportFailureOf(std::move(old.result)), Kind::abandonedRequest);

    // The new connection numbers its requests from 1 again.
    startAgent(unanswered);
    StartedRequest<CompletionsResponse> current = connection->startRequest<CompletionsResponse>(completionsAt(2));
    // Equal ids are what makes this case hard: a cancel that went by the number alone would end
    // the new request.
    ASSERT_EQ(current.handle.id(), old.handle.id());
    TestSupport::await(old.handle.cancel());
    EXPECT_EQ(OxJSONRPCSessionTestAccess::waitingRequestKeys(*connection->session()), QStringList{QStringLiteral("1")});
}

TEST_F(RequestCancellation, NoRequestStartsOnceTheAgentsOutputHasEnded)
{
    startAgent({{"methods", {{"ferrowin/stream-completions", {{"exitCode", 0}}}}}});
    EXPECT_EQ(transportFailureOf(connection->sendRequest<CompletionsResponse>(completionsAt(1))), Kind::dataStreamClosed);
    StartedRequest<CompletionsResponse> refused = connection->startRequest<CompletionsResponse>(completionsAt(2));
    EXPECT_EQ(transportFailureOf(std::move(refused.result)), Kind::dataStreamClosed);
    // The first request took id 1 and the refused one took none, so the next is still 2.
    EXPECT_EQ(connection->currentRequestId(), 2);
    // Cancelling it tells the agent nothing, as there is nothing to tell it with.
    EXPECT_EQ(transportFailureOf(refused.handle.cancel()), Kind::dataStreamClosed);
}
