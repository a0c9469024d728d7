/*
 * Exercises a connection against a scripted agent in a child process: decoding results, passing on
 * errors, failing calls once the agent is gone, freeing what a run used, and the form of standard
 * notifications. The script given to startAgent sets, per method, whether the agent answers with
 * an error, stays silent or exits; an empty script leaves its default answers. A test then sends
 * through `connection` and checks the awaited outcome, the messages the agent recorded, or what is
 * left after a release.
 */
#include "AgentConnectionFixture.h"

#include <LspService/CheckUpdateResponse.h>
#include <LspService/CompletionsResponse.h>
#include <LspService/LanguageServer/InitializeResult.h>
#include <LspService/LanguageServer/JSONRPCResponseError.h>
#include <LspService/LogoutResponse.h>

#include <QDir>
#include <QFileInfo>

using Kind = ProtocolTransportError::Kind;

namespace {

ClientRequest logout()
{
    return ClientRequest::custom(QStringLiteral("ferrowin/logout"), nlohmann::json::object());
}

// The descriptors a child process takes: its pipes and its process handle.
int openProcessDescriptors()
{
    int count = 0;
    // QDir::System keeps entries that lead to pipes and other special files, which Qt would
    // otherwise leave out of the list.
    for (const QFileInfo &descriptor : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
        // symLinkTarget gives an absolute path, so a target such as pipe:[4711] can come with a
        // directory in front; hence the search with contains and not a comparison from the start.
        const QString target = descriptor.symLinkTarget();
        if (target.contains(QLatin1String("pipe:")) || target.contains(QLatin1String("[pidfd]")))
            ++count;
    }
    return count;
}

} // namespace

using ServerConnection = AgentConnectionFixture;

TEST_F(ServerConnection, ReturnsTheAgentsResultDecodedAsTheAwaitedRecord)
{
    startAgent(Json::object());

    const InitializeResult initialized = TestSupport::await(connection->sendRequest<InitializeResult>(ClientRequest::initialize(InitializeParams{})));
    ASSERT_TRUE(initialized.serverInfo);
    EXPECT_EQ(initialized.serverInfo->name, "stand-in agent");

    const nlohmann::json at = {{"position", {{"line", 2}, {"character", 5}}}};
    const CompletionsResponse completions = TestSupport::await(
        connection->sendRequest<CompletionsResponse>(ClientRequest::custom(QStringLiteral("ferrowin/stream-completions"), at)));
    ASSERT_EQ(completions.completions.size(), 1u);
    EXPECT_EQ(completions.completions[0].range.start, (Position{2, 5}));
}

TEST_F(ServerConnection, ThrowsTheAgentsErrorObjectUnchanged)
{
    startAgent({{"methods", {{"ferrowin/logout", {{"error", {{"code", -32001}, {"message", "not signed in"}, {"data", {{"retry", false}}}}}}}}}});

    try {
        TestSupport::await(connection->sendRequest<LogoutResponse>(logout()));
        // Reached only if the await returns normally; without this line a missing error would let
        // the test pass.
        FAIL() << "the error answer was not thrown";
    } catch (const JSONRPCResponseError &error) {
        EXPECT_EQ(error, JSONRPCResponseError(-32001, QStringLiteral("not signed in"), nlohmann::json{{"retry", false}}));
    }
}

TEST_F(ServerConnection, APendingRequestFailsWithDataStreamClosedWhenTheAgentExitsInTheMiddle)
{
    // The agent exits instead of answering, so the first failure hits a request already under way,
    // while the calls further down are made on a link that has ended.
    startAgent({{"methods", {{"ferrowin/logout", {{"exitCode", 3}}}}}});

    EXPECT_EQ(transportFailureOf(connection->sendRequest<LogoutResponse>(logout())), Kind::dataStreamClosed);

    // Once the agent's output has ended, a request fails at once and takes no id.
    const qint64 nextId = connection->currentRequestId();
    EXPECT_EQ(transportFailureOf(connection->sendRequest<LogoutResponse>(logout())), Kind::dataStreamClosed);
    EXPECT_EQ(connection->currentRequestId(), nextId);
    EXPECT_EQ(transportFailureOf(connection->sendNotification(ClientNotification::exit())), Kind::dataStreamClosed);
}

TEST_F(ServerConnection, PendingRequestsFailWithDataStreamClosedWhenTheAgentIsKilled)
{
    startAgent({{"methods", {{"ferrowin/check_update", {{"noAnswer", true}}}}}});
    const ClientRequest checkUpdate = ClientRequest::custom(QStringLiteral("ferrowin/check_update"), nlohmann::json::object());
    QCoro::Task<CheckUpdateResponse> first = connection->sendRequest<CheckUpdateResponse>(checkUpdate);
    QCoro::Task<CheckUpdateResponse> second = connection->sendRequest<CheckUpdateResponse>(checkUpdate);
    // Both requests must be at the agent before the kill, so that two waits are open at once and
    // each has to be ended.
    ASSERT_TRUE(agent.waitForReceived("ferrowin/check_update", 2));

    process.process->kill();

    EXPECT_EQ(transportFailureOf(std::move(first)), Kind::dataStreamClosed);
    EXPECT_EQ(transportFailureOf(std::move(second)), Kind::dataStreamClosed);
}

TEST_F(ServerConnection, AReplacedConnectionIsFreedAfterItsAgentExits)
{
    // One agent's run: its connection is used, the agent exits, and the owner lets go of the
    // connection and the process handle to start anew.
    const auto runAndReplace = [this] {
        startAgent(Json::object());
        // The weak pointers tell later whether something still holds the old run's objects. They
        // are taken anew in each run, as startAgent replaces what the fixture points to.
        const std::weak_ptr<OxServerConnection> replaced = connection;
        const std::weak_ptr<OxJSONRPCSession> session = connection->session();
        const std::weak_ptr<DataChannel> channel = process.channel;
        // Held by a shared pointer on purpose: the stream outlives its connection, must not keep
        // it alive, and has to end, which the last check sees as an empty optional.
        const std::shared_ptr<AsyncStream<ConnectionEvent>> events = connection->takeEventSequence();
        TestSupport::await(connection->sendRequest<LogoutResponse>(logout()));

        TestSupport::await(connection->sendNotification(ClientNotification::exit()));
        // Waits for the closed channel and the stopped process, so that the release below meets a
        // finished link and not one that still has to stop its agent.
        ASSERT_TRUE(TestSupport::waitUntil([&] { return connection->session()->channelClosed() && !process.process->isRunning(); }));

        connection.reset();
        process = {};
        // The connection has to go with the owner's pointer at once, whereas the session and the
        // channel are given turns of the event loop to be let go.
        EXPECT_TRUE(replaced.expired());
        EXPECT_TRUE(TestSupport::waitUntil([&] { return session.expired() && channel.expired(); }));
        EXPECT_FALSE(TestSupport::await(nextOf(events)).has_value());
    };

    // The first run also sets up what the process keeps for running children at all.
    runAndReplace();
    const int descriptorsAfterOneRun = openProcessDescriptors();
    // Repeating makes a leak add up: one descriptor lost per run would leave the count 3 above the
    // first run's.
    for (int run = 0; run < 3; ++run)
        runAndReplace();
    // A lower count is fine too, and polling leaves time for descriptors that are closed a little
    // later.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return openProcessDescriptors() <= descriptorsAfterOneRun; }));
}

TEST_F(ServerConnection, SendsStandardNotificationsWithTheirParams)
{
    startAgent(Json::object());

    TestSupport::await(connection->sendNotification(ClientNotification::initialized()));
    // No request has id 4 here; the notification is sent as plain data, so the id only has to
    // arrive unchanged.
    TestSupport::await(connection->sendNotification(ClientNotification(ClientNotification::Kind::cancelRequest, nlohmann::json{{"id", 4}})));
    TestSupport::await(connection->sendNotification(ClientNotification::exit()));

    // The exit notification was sent last, so once it is there the two before it are as well, and
    // at(0) finds them.
    ASSERT_TRUE(agent.waitForReceived("exit"));
    EXPECT_EQ(agent.receivedMessages("initialized").at(0), (Json{{"jsonrpc", "2.0"}, {"method", "initialized"}, {"params", Json::object()}}));
    EXPECT_EQ(agent.receivedMessages("$/cancelRequest").at(0)["params"], (Json{{"id", 4}}));
    // Without params the message carries an explicit null, unlike `initialized`, which carries an
    // empty object.
    EXPECT_EQ(agent.receivedMessages("exit").at(0), (Json{{"jsonrpc", "2.0"}, {"method", "exit"}, {"params", nullptr}}));
}
