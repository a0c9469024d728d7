/*
 * Tests what becomes of the agent process, and of the waits on its link, when the link is released
 * or ends by itself. A scripted agent is started through the fixture, and then either the
 * fixture's pointers are dropped or the agent is made to end the stream. Whatever is checked after
 * a release, such as a task, a weak pointer or the process id, has to be taken before it, as the
 * emptied fixture no longer leads there.
 */
#include "AgentConnectionFixture.h"

#include <Support/ProcessProbes.h>

using TestSupport::processExists;

namespace {

// Ends the task and tells whether it failed; a task that never ends fails the test.
template<typename T>
bool failed(QCoro::Task<T> task)
{
    try {
        TestSupport::await(std::move(task));
        return false;
    } catch (const TestSupport::TimedOut &) {
        // A timeout is passed on rather than counted as a failure: callers expect the task to
        // fail, so a hung task would otherwise look like success.
        throw;
    } catch (const std::exception &) {
        return true;
    }
}

ClientRequest checkUpdate(nlohmann::json params = nlohmann::json::object())
{
    return ClientRequest::custom(QStringLiteral("ferrowin/check_update"), std::move(params));
}

} // namespace

using LinkLifetime = AgentConnectionFixture;

TEST_F(LinkLifetime, ReleasingItWhileAWriteIsStuckStopsTheAgentAndEndsEveryWait)
{
    // The agent reads nothing, so the pipe fills and the first write never completes; a
    // notification and a second request queue behind it.
    startAgent({{"startup", {{"stopReading", true}}}});
    // Read now because `process` is emptied below, while the later checks still need the id.
    const qint64 pid = process.process->processId();
    // This is 1 MiB, far more than the 64 KiB a Linux pipe holds by default, so one message is
    // enough to fill it.
    const nlohmann::json padding{{"padding", std::string(1024 * 1024, 'x')}};
    QCoro::Task<nlohmann::json> stuck = connection->sendRequest<nlohmann::json>(checkUpdate(padding));
    QCoro::Task<void> notification = connection->sendNotification(padding, QStringLiteral("ferrowin-notify/padding"));
    QCoro::Task<nlohmann::json> queued = connection->sendRequest<nlohmann::json>(checkUpdate());
    // Unread bytes in the agent's input show that the first write has begun; a release before that
    // would not meet a stuck write.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return TestSupport::unreadStandardInput(pid) > 0; }));

    // Weak pointers watch the session and the channel without keeping them alive, which shared
    // ones would do.
    const std::weak_ptr<OxJSONRPCSession> session = connection->session();
    const std::weak_ptr<DataChannel> channel = process.channel;
    connection.reset();
    process = {};

    EXPECT_EQ(transportFailureOf(std::move(stuck)), ProtocolTransportError::Kind::abandonedRequest);
    EXPECT_EQ(transportFailureOf(std::move(queued)), ProtocolTransportError::Kind::abandonedRequest);
    EXPECT_TRUE(failed(std::move(notification)));
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !processExists(pid); }));
    EXPECT_TRUE(TestSupport::waitUntil([&] { return session.expired() && channel.expired(); }));
}

TEST_F(LinkLifetime, ReleasingItStopsTheAgentWithoutTheEventLoop)
{
    // As when the application's loop has ended and its last holder lets go of the link.
    startAgent(Json::object());
    TestSupport::await(connection->sendRequest<nlohmann::json>(checkUpdate()));
    const qint64 pid = process.process->processId();

    connection.reset();
    process = {};
    // Checked directly, with no waitUntil: the agent has to be gone when the two releases return,
    // as no loop would finish the work later.
    EXPECT_FALSE(processExists(pid));
}

TEST_F(LinkLifetime, ItsEndCanBeAwaitedAlsoWhileTheAgentStillRuns)
{
    const struct
    {
        const char *name;
        Json script;
        bool agentRuns; // when the link has ended
    } cases[] = {
        {"output not framed", {{"methods", {{"ferrowin/check_update", {{"rawOutput", "Content-Length: none\r\n\r\n"}}}}}}, true},
        {"agent exits", {{"methods", {{"ferrowin/check_update", {{"exitCode", 0}}}}}}, false},
    };
    for (const auto &[name, script, agentRuns] : cases) {
        startAgent(script);
        // Taken while the link is up, so this wait spans the end; the later call to closed()
        // covers asking after it.
        QCoro::Task<void> ended = connection->session()->closed();
        EXPECT_EQ(transportFailureOf(connection->sendRequest<nlohmann::json>(checkUpdate())), ProtocolTransportError::Kind::dataStreamClosed) << name;
        TestSupport::await(std::move(ended));
        if (agentRuns) {
            EXPECT_TRUE(process.process->isRunning()) << name;
        } else {
            // The stream can end before the process does, so its exit is awaited and not read at
            // once.
            TestSupport::await(process.process->exited());
        }
        // Once ended, at once.
        TestSupport::await(connection->session()->closed());
        // The first row's agent is still running here and must go before the next row reuses the
        // fixture.
        process.process->kill();
    }
}

TEST_F(LinkLifetime, ReleasingItEndsTheWaitForItsEnd)
{
    startAgent(Json::object());
    QCoro::Task<void> ended = connection->session()->closed();
    connection.reset();
    TestSupport::await(std::move(ended));
}
