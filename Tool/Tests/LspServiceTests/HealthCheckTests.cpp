#include <Support/AgentServiceSupport/AgentControllerFixture.h>
#include <Support/NamedRow.h>
#include <Support/ProcessProbes.h>

#include <LspService/LanguageServer/JSONRPCResponseError.h>

#include <QCoro/QCoroTimer>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <csignal>

using namespace std::chrono_literals;
using TestSupport::await;
using TestSupport::waitUntil;
using Json = TestSupport::AgentControllerFixture::Json;

namespace {

constexpr std::chrono::milliseconds period = 200ms;

// Supplies an agent's environment after a delay, to stretch the time a start takes. With a delay
// of 0 it never suspends. The environment is taken by value, so the coroutine keeps its own copy
// while it sleeps.
QCoro::Task<QProcessEnvironment> slowEnvironment(std::chrono::milliseconds delay, QProcessEnvironment environment)
{
    if (delay > 0ms)
        co_await QCoro::sleepFor(delay);
    co_return environment;
}

class HealthCheck : public testing::Test, public TestSupport::AgentControllerFixture
{
protected:
    QStringList infoLines() const { return logLines(Platform::OsLogType::Info); }

    // Waits until the controller has logged the line `count` times.
    bool waitForLine(const QString &line, qsizetype count = 1) const
    {
        // Both levels are counted, so a caller need not know whether a line is logged as
        // information or as an error. More than `count` occurrences also satisfy the wait.
        return waitUntil([&] { return infoLines().count(line) + logLines(Platform::OsLogType::Error).count(line) >= count; });
    }

    // The addresses the agents were told of by "textDocument/didOpen", in order.
    std::vector<std::string> reportedDocuments() const
    {
        std::vector<std::string> uris;
        for (const Json &message : received("textDocument/didOpen"))
            uris.push_back(message["params"]["textDocument"]["uri"].get<std::string>());
        return uris;
    }

    void open(const QUrl &document) const { await(documents->openDocument(document)); }
};

} // namespace

TEST_F(HealthCheck, TheFirstCheckComesOnePeriodAfterStartUp)
{
    // The clock starts before the controller does, so start-up time can only lengthen the measured
    // span and never makes the lower bound fail. With a period of 200 ms that bound is 200 * 95 /
    // 100 = 190 ms.
    QElapsedTimer sinceStart;
    sinceStart.start();
    startController(period);
    agentProcess()->kill();
    ASSERT_TRUE(waitForLine(QStringLiteral("Lsp server is unhealthy~")));
    // Qt's default (coarse) timer may fire up to 5 % of its interval early.
    EXPECT_GE(sinceStart.elapsed(), period.count() * 95 / 100);
}

TEST_F(HealthCheck, AKilledAgentIsReplacedAndToldWhatTheOldOneKnew)
{
    startController(period);
    const QUrl first = file(QStringLiteral("a.swift"));
    const QUrl second = file(QStringLiteral("b.swift"));
    open(first);
    open(second);
    await(service->initialize({}, QStringLiteral("1.0")));
    await(service->pkceOauth(PkceOauthRequest{QStringLiteral("user"), QStringLiteral("nick"), QStringLiteral("t"), QStringLiteral("r")}));
    AuthRequest signIn;
    signIn.user = QStringLiteral("user");
    await(service->authenticate(signIn));
    // The log lines are compared as a complete list below, so those of the start-up and the first
    // sign-in have to go.
    log->clear();
    const qint64 oldAgent = agentProcess()->processId();

    killAgentAndAwaitNewOne();
    // Two reports went to the old agent and two are repeated to the new one. Waiting for the
    // fourth lets the checks below look at a finished replay.
    ASSERT_TRUE(agent.waitForReceived("textDocument/didOpen", 4));

    EXPECT_NE(agentProcess()->processId(), oldAgent);
    EXPECT_EQ(infoLines(), (QStringList{QStringLiteral("Lsp server is unhealthy~"), QStringLiteral("platform") + AgentLocation::architecture(AgentLocation::machineName()),
                                        QStringLiteral("Lsp server create success~"), QStringLiteral("Lsp server re initialize"), QStringLiteral("Lsp server reAuthentication")}));
    EXPECT_EQ(agent.receivedMessages("initialize").size(), 2u);
    // The PKCE sign-in came first and the authentication took its place as the stored sign-in.
    // Only the authentication is therefore sent again, with the same parameters, and the PKCE
    // count stays at one.
    EXPECT_EQ(agent.receivedMessages("ferrowin/pkce-oauth").size(), 1u);
    const std::vector<Json> authentications = agent.receivedMessages("ferrowin/authentication");
    ASSERT_EQ(authentications.size(), 2u);
    EXPECT_EQ(authentications[1]["params"], authentications[0]["params"]);
    EXPECT_EQ(reportedDocuments(), (std::vector<std::string>{uriOf(first), uriOf(second), uriOf(first), uriOf(second)}));
    // The new agent hears of the documents only once its initialize has been answered.
    std::vector<std::string> newAgentMethods;
    for (const Json &message : agent.receivedMessages())
        newAgentMethods.push_back(message.value("method", std::string()));
    // Drops everything sent before the last "initialize", which is where the new agent's messages
    // begin. The search runs backwards, and base() of the iterator found points one past the
    // element, so subtracting one keeps "initialize" itself at index 0 and puts its follower at
    // index 1.
    newAgentMethods.erase(newAgentMethods.begin(), std::find(newAgentMethods.rbegin(), newAgentMethods.rend(), "initialize").base() - 1);
    ASSERT_GE(newAgentMethods.size(), 2u);
    EXPECT_EQ(newAgentMethods[1], "initialized");
    EXPECT_EQ(std::count(newAgentMethods.begin(), newAgentMethods.end(), "textDocument/didOpen"), 2);
}

// Which sign-in a new agent is given: the last one stored, and none after a sign-out.
struct SignInCase
{
    const char *name;
    // Made in this order on the first agent: "authenticate" and "pkce" sign in, and any other text
    // signs out.
    std::vector<std::string> calls;
    size_t authenticationsResent;
    size_t pkceResent;
};

using TestSupport::PrintTo;

// The parameter comes through WithParamInterface because HealthCheck already derives from
// testing::Test; TestWithParam would bring in a second copy of that base.
class SignInAfterRecreation : public HealthCheck, public testing::WithParamInterface<SignInCase>
{
};

TEST_P(SignInAfterRecreation, TheNewAgentGetsTheStoredSignIn)
{
    startController(period);
    for (const std::string &call : GetParam().calls) {
        if (call == "authenticate")
            await(service->authenticate(AuthRequest{}));
        else if (call == "pkce")
            await(service->pkceOauth(PkceOauthRequest{}));
        else
            await(service->logout());
    }
    // The counts before the kill are subtracted later, leaving only what the new agent was sent.
    // For "authenticate" after "pkce" both counts are 1 here; afterwards they are 2 and 1, which
    // gives 1 and 0 re-sent.
    const size_t authentications = agent.receivedMessages("ferrowin/authentication").size();
    const size_t pkce = agent.receivedMessages("ferrowin/pkce-oauth").size();

    killAgentAndAwaitNewOne();
    ASSERT_TRUE(waitForLine(QStringLiteral("Lsp server create success~")));
    // The success line is logged ahead of the ones for re-initializing and re-authentication, so
    // by itself it does not show that a sign-in has gone out.
    received("ferrowin/check_update");

    EXPECT_EQ(agent.receivedMessages("ferrowin/authentication").size() - authentications, GetParam().authenticationsResent);
    EXPECT_EQ(agent.receivedMessages("ferrowin/pkce-oauth").size() - pkce, GetParam().pkceResent);
}

// Both orders of the two sign-ins are covered, since the later one must win, and a logout must
// clear either kind.
INSTANTIATE_TEST_SUITE_P(HealthCheck, SignInAfterRecreation,
                         testing::Values(SignInCase{"Authentication", {"authenticate"}, 1, 0}, SignInCase{"Pkce", {"pkce"}, 0, 1},
                                         SignInCase{"PkceAfterAuthentication", {"authenticate", "pkce"}, 0, 1},
                                         SignInCase{"AuthenticationAfterPkce", {"pkce", "authenticate"}, 1, 0},
                                         SignInCase{"LogoutAfterAuthentication", {"authenticate", "logout"}, 0, 0},
                                         SignInCase{"LogoutAfterPkce", {"pkce", "logout"}, 0, 0}),
                         TestSupport::RowName());

TEST_F(HealthCheck, ARefusedLogoutKeepsTheSignIn)
{
    agent.setScript({{"methods", {{"ferrowin/logout", {{"error", {{"code", 1001}, {"message", "not signed in"}}}}}}}});
    startController(period);
    await(service->authenticate(AuthRequest{}));
    EXPECT_THROW(await(service->logout()), JSONRPCResponseError);
    killAgentAndAwaitNewOne();
    ASSERT_TRUE(agent.waitForReceived("ferrowin/authentication", 2));
}

TEST_F(HealthCheck, AnUnreadableDocumentIsSkippedAndTheOthersReported)
{
    startController(period);
    const QUrl first = file(QStringLiteral("a.swift"));
    const QUrl deleted = file(QStringLiteral("b.swift"));
    const QUrl last = file(QStringLiteral("c.swift"));
    for (const QUrl &document : {first, deleted, last})
        open(document);
    ASSERT_EQ(reportedDocuments().size(), 3u);
    // The file goes only after all three documents were reported, so the controller still lists it
    // as open and fails to read it during the replay. That makes 3 + 2 = 5 reports in all, and one
    // error that names the path.
    QFile::remove(deleted.toLocalFile());
    log->clear();

    killAgentAndAwaitNewOne();
    ASSERT_TRUE(agent.waitForReceived("textDocument/didOpen", 5));
    EXPECT_EQ(reportedDocuments(), (std::vector<std::string>{uriOf(first), uriOf(deleted), uriOf(last), uriOf(first), uriOf(last)}));
    const QStringList errors = logLines(Platform::OsLogType::Error);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(deleted.toLocalFile())) << errors[0].toStdString();
}

TEST_F(HealthCheck, ReopeningSkipsAnUnreadableDocumentAndRestartsTheCheck)
{
    startController(period);
    const QUrl deleted = file(QStringLiteral("a.swift"));
    const QUrl kept = file(QStringLiteral("b.swift"));
    open(deleted);
    open(kept);
    ASSERT_EQ(reportedDocuments().size(), 2u);
    QFile::remove(deleted.toLocalFile());
    // Holding the pointer keeps the old process object alive after the controller has moved on to
    // another, so its state can still be asked for.
    const std::shared_ptr<ProcessChannel> oldAgent = agentProcess();
    log->clear();

    await(service->reOpenLsp());
    EXPECT_FALSE(oldAgent->isRunning()) << "the old agent has exited";
    EXPECT_EQ(reportedDocuments(), (std::vector<std::string>{uriOf(deleted), uriOf(kept), uriOf(kept)}));
    const QStringList lines = infoLines();
    EXPECT_TRUE(lines.contains(QStringLiteral("Lsp server re open")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Lsp server recreate success~")));
    // The health loop has to start again after the replay, as the last step. The kill at the end
    // of the test shows that the loop really runs and is not merely logged.
    EXPECT_EQ(lines.last(), QStringLiteral("Lsp start health loop"));
    EXPECT_EQ(logLines(Platform::OsLogType::Error).size(), 1);

    killAgentAndAwaitNewOne();
}

TEST_F(HealthCheck, AFailedReopeningStillRestartsTheCheck)
{
    startController(period);
    const std::shared_ptr<ProcessChannel> oldAgent = agentProcess();
    // Without the agent in the bundle the re-opening cannot start one.
    const QString setAside = agentPath() + QStringLiteral(".aside");
    ASSERT_TRUE(QFile::rename(agentPath(), setAside));
    await(service->reOpenLsp());
    // The agent is put back so that the restarted health check can do what the re-opening could
    // not. The awaited call itself reports the failure in the log and does not throw.
    ASSERT_TRUE(QFile::rename(setAside, agentPath()));

    EXPECT_TRUE(logLines(Platform::OsLogType::Error).contains(QStringLiteral("Lsp server recreate failed~")));
    EXPECT_EQ(infoLines().last(), QStringLiteral("Lsp start health loop"));
    waitForAgentReplacing(oldAgent);
}

TEST_F(HealthCheck, AnAgentWhoseLinkEndedIsReplaced)
{
    startController(period);
    const std::shared_ptr<ProcessChannel> oldAgent = agentProcess();
    // A malformed frame ends the link while the agent's process goes on.
    await(agentConnection()->sendNotification(nlohmann::json{{"text", "Content-Length: x\r\n\r\n"}}, QStringLiteral("stand-in/write-raw")));
    waitForAgentReplacing(oldAgent);
    // The old process was still running when its link broke, so the controller has to end it
    // itself. The request below then shows that the successor answers.
    EXPECT_TRUE(await(oldAgent->exited()).crashed) << "the old agent was stopped";
    EXPECT_NO_THROW(await(service->checkUpdate(false)));
}

// A re-creation that takes several periods: the ticks meanwhile start no agent of their own.
TEST_F(HealthCheck, TicksDuringASlowRecreationStartNoOtherAgent)
{
    // Counts how often an agent start asked for its environment. The first start gets it at once,
    // and the second waits 4 * 200 ms = 800 ms, long enough for several ticks to fall into the
    // re-creation. A tick that started an agent of its own would raise the count above 2.
    int environmentsAsked = 0;
    const QProcessEnvironment environment = agent.environment();
    startController(period, [&environmentsAsked, environment]() -> QCoro::Task<QProcessEnvironment> {
        return slowEnvironment(++environmentsAsked == 1 ? 0ms : 4 * period, environment);
    });
    agentProcess()->kill();
    ASSERT_TRUE(waitForLine(QStringLiteral("Lsp server create success~")));
    EXPECT_EQ(environmentsAsked, 2);
    EXPECT_EQ(infoLines().count(QStringLiteral("Lsp server is unhealthy~")), 1);
    EXPECT_LE(TestSupport::childProcesses().size(), 1);
}

TEST_F(HealthCheck, AHundredKilledAgentsLeaveNoDescriptorOrChildBehind)
{
    // A short period keeps a hundred replacements quick.
    startController(20ms);
    await(service->checkUpdate(false));
    // The baseline is taken after a request was answered, with the agent fully connected. The same
    // request precedes the final comparison, so both counts describe the same state.
    const int descriptors = TestSupport::openDescriptorCount();
    for (int round = 0; round < 100; ++round) {
        killAgentAndAwaitNewOne();
        ASSERT_LE(TestSupport::childProcesses().size(), 2) << round; // the new agent, and the old one until it is reaped
    }
    await(service->checkUpdate(false));
    // The last old agent may not have been reaped yet, so the counts are polled until they settle.
    EXPECT_TRUE(waitUntil([&] { return TestSupport::childProcesses().size() == 1; }));
    EXPECT_TRUE(waitUntil([&] { return TestSupport::openDescriptorCount() == descriptors; })) << TestSupport::openDescriptorCount() << " open, " << descriptors << " before";
}
