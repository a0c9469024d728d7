/*
 * Drives the service that talks to the language agent and checks which messages reach a scripted
 * agent, and which results, errors and log lines come back. A test starts the controller, awaits
 * calls on the service and then reads what the agent recorded. Where a test changes the agent's
 * answers, it sets the script before starting the controller. Document versions and the id of the
 * latest completion carry over from call to call, so the order of calls within a test is part of
 * what is checked.
 */
#include <Support/AgentServiceSupport/AgentControllerFixture.h>

#include <LspService/LanguageServer/ProtocolTransportError.h>

#include <QCoreApplication>

#include <gtest/gtest.h>

using TestSupport::await;
using Json = TestSupport::AgentControllerFixture::Json;

namespace {

class AgentController : public testing::Test, public TestSupport::AgentControllerFixture
{
protected:
    // The message as plain JSON, its keys compared whatever their order.
    static nlohmann::json plain(const Json &message) { return nlohmann::json::parse(message.dump()); }

    // A completion request for a document the agent has been told of.
    CompletionRequest completionRequest()
    {
        const QUrl document = file(QStringLiteral("main.swift"));
        await(service->didOpen(document, QStringLiteral("let x = 1\n")));
        CompletionRequest request;
        request.uri = QString::fromStdString(uriOf(document));
        request.position = Position{0, 4};
        return request;
    }

    // Every message the agent received, by method, in order.
    std::vector<std::string> methodsReceived() const
    {
        std::vector<std::string> methods;
        for (const Json &message : agent.receivedMessages())
            methods.push_back(message.value("method", std::string()));
        return methods;
    }
};

} // namespace

TEST_F(AgentController, StartingSendsNothingToTheAgent)
{
    startController();
    EXPECT_TRUE(agentProcess()->isRunning());
    // Gives the agent something to receive: anything sent during the start would stand before this
    // request in the list, so no waiting for silence is needed.
    await(service->checkUpdate(false));
    EXPECT_EQ(methodsReceived(), std::vector<std::string>{"ferrowin/check_update"});
    EXPECT_EQ(logLines(Platform::OsLogType::Info), (QStringList{QStringLiteral("platform") + AgentLocation::architecture(AgentLocation::machineName()), QStringLiteral("Lsp start health loop")}));
}

TEST_F(AgentController, InitializeSendsTheClientsParamsThenInitialized)
{
    startController();
    const WorkspaceFolder folder{QStringLiteral("file:///work/project"), QStringLiteral("project")};
    const struct
    {
        std::vector<WorkspaceFolder> folders;
        nlohmann::json workspaceFolders;
        // Expected to be true just when the client opens no folder.
        bool virtualFileSystem;
    } cases[] = {
        {{}, nlohmann::json::array(), true},
        {{folder}, nlohmann::json::array({{{"uri", "file:///work/project"}, {"name", "project"}}}), false},
    };
    // The agent's record keeps the messages of earlier rounds, so the counts grow and the newest
    // message is the last one.
    size_t sent = 0;
    for (const auto &[folders, workspaceFolders, virtualFileSystem] : cases) {
        const InitializeResult result = await(service->initialize(folders, QStringLiteral("1.2.3")));
        EXPECT_TRUE(result.serverInfo.has_value());
        ++sent;
        // "initialized" is a notification and gets no answer, so its arrival has to be waited for
        // separately.
        ASSERT_TRUE(agent.waitForReceived("initialized", sent));
        const std::vector<Json> initializes = agent.receivedMessages("initialize");
        ASSERT_EQ(initializes.size(), sent);
        const nlohmann::json expected{
            {"processId", QCoreApplication::applicationPid()},
            {"clientInfo", {{"name", "Xcode"}}},
            {"initializationOptions", {{"pluginVersion", "1.2.3"}}},
            {"capabilities", {{"workspace", {{"applyEdit", false}, {"workspaceFolders", true}}}, {"experimental", {{"virtualFileSystem", virtualFileSystem}}}}},
            {"workspaceFolders", workspaceFolders},
        };
        EXPECT_EQ(plain(initializes.back()["params"]), expected);
        // The params must be present as an empty object, not left out.
        EXPECT_EQ(plain(agent.receivedMessages("initialized").back()["params"]), nlohmann::json::object());
    }
    const std::vector<std::string> order = methodsReceived();
    EXPECT_EQ(order, (std::vector<std::string>{"initialize", "initialized", "initialize", "initialized"}));
}

TEST_F(AgentController, EachChangeTakesTheNextVersionAndCountsTheNewTextsCharacters)
{
    startController();
    const QUrl first = file(QStringLiteral("a.swift"));
    const QUrl second = file(QStringLiteral("b.swift"));
    const CursorRange range{{1, 2}, {1, 4}};
    const struct
    {
        QUrl document;
        QString text;
        qint64 version;
        qint64 rangeLength;
    } cases[] = {
        {first, QStringLiteral("\u00e9"), 2, 1},                        // precomposed
        {second, QStringLiteral("e\u0301"), 3, 1},                      // base letter and combining accent
        {first, QStringLiteral("a\U0001F44D\U0001F3FD\r\n"), 4, 3},     // an emoji with its modifier, CR LF
        {first, QString(), 5, 0},
    };
    for (const auto &change : cases)
        await(service->didChange(change.document, change.text, range));

    const std::vector<Json> changes = received("textDocument/didChange");
    ASSERT_EQ(changes.size(), std::size(cases));
    for (size_t index = 0; index < changes.size(); ++index) {
        const auto &change = cases[index];
        const nlohmann::json expected{
            {"textDocument", {{"uri", uriOf(change.document)}, {"version", change.version}}},
            {"contentChanges", {{{"range", {{"start", {{"line", 1}, {"character", 2}}}, {"end", {{"line", 1}, {"character", 4}}}}}, {"rangeLength", change.rangeLength}, {"text", change.text.toStdString()}}}},
        };
        EXPECT_EQ(plain(changes[index]["params"]), expected) << index;
    }
}

TEST_F(AgentController, DocumentsAreNamedByTheirPlainPath)
{
    startController();
    const QUrl spaced = file(QStringLiteral("my project/main file.swift"), "print(1)\n");
    const QUrl withoutExtension = file(QStringLiteral("notes"));
    await(service->didOpen(spaced, QStringLiteral("print(1)\n")));
    await(service->didOpen(withoutExtension, QStringLiteral("text")));
    CompletionsResponse::Completion accepted(QStringLiteral("c-1"), QStringLiteral("print(2)"), QStringLiteral("model"), CursorRange{{3, 4}, {3, 9}});
    await(service->acceptCompletion(spaced, accepted));
    await(service->didClose(spaced));

    // Written out by hand instead of through uriOf, to pin down that the space stays a space and
    // is not percent-encoded.
    const std::string spacedUri = "file://" + folder.path().toStdString() + "/my project/main file.swift";
    const std::vector<Json> opened = received("textDocument/didOpen");
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(plain(opened[0]["params"]), (nlohmann::json{{"textDocument", {{"uri", spacedUri}, {"languageId", "swift"}, {"version", 0}, {"text", "print(1)\n"}}}}));
    // With no file extension to go by, the language falls back to plain text.
    EXPECT_EQ(opened[1]["params"]["textDocument"]["languageId"], "plaintext");
    // Just the start of the completion's range is sent, under both position keys; its end at
    // character 9 does not appear.
    const nlohmann::json position{{"line", 3}, {"character", 4}};
    EXPECT_EQ(plain(agent.receivedMessages("ferrowin-notify/accept-completion").at(0)["params"]),
              (nlohmann::json{{"completionId", "c-1"}, {"snippet", "print(2)"}, {"uri", spacedUri}, {"position", position}, {"insertPosition", position}}));
    EXPECT_EQ(plain(agent.receivedMessages("textDocument/didClose").at(0)["params"]), (nlohmann::json{{"textDocument", {{"uri", spacedUri}}}}));
}

// A sign-in request sent while the first completion waits for its cancellation to go out takes
// an id too; the next completion must cancel the first one, not the sign-in.
TEST_F(AgentController, EachCompletionCancelsTheIdThePreviousOneTook)
{
    startController();
    const CompletionRequest request = completionRequest();
    // A QCoro task runs at once up to its first suspension, so this completion is already under
    // way when the sign-in starts. Awaiting it here would remove the overlap that the test is
    // about.
    QCoro::Task<CompletionsResponse> first = service->getCompletions(request);
    QCoro::Task<AuthResponse> signIn = service->authenticate(AuthRequest{});
    EXPECT_FALSE(await(std::move(first)).completions.empty());
    EXPECT_TRUE(await(std::move(signIn)).authenticated);
    await(service->getCompletions(request));

    const std::vector<Json> cancels = agent.receivedMessages("$/cancelRequest");
    const std::vector<Json> completions = agent.receivedMessages("ferrowin/stream-completions");
    // Each completion sends a cancellation first, even the very first one, which has no earlier
    // completion to name and carries id 1.
    ASSERT_EQ(cancels.size(), 2u);
    ASSERT_EQ(completions.size(), 2u);
    EXPECT_EQ(plain(cancels[0]["params"]), (nlohmann::json{{"id", 1}}));
    EXPECT_EQ(cancels[1]["params"]["id"], completions[0]["id"]);
    EXPECT_NE(cancels[1]["params"]["id"], agent.receivedMessages("ferrowin/authentication").at(0)["id"]);
    const std::vector<std::string> order = methodsReceived();
    // Compares the first occurrence of each method; the sizes asserted above make sure that both
    // are found.
    EXPECT_LT(std::find(order.begin(), order.end(), "$/cancelRequest"), std::find(order.begin(), order.end(), "ferrowin/stream-completions"));
    // The next cancellation names the latest completion.
    await(service->cancelRequest());
    EXPECT_EQ(received("$/cancelRequest").back()["params"]["id"], completions[1]["id"]);
}

// The previous completion still waits for its answer: cancelling it ends its wait at once.
TEST_F(AgentController, ANewCompletionEndsTheWaitOfThePreviousOne)
{
    // The array answers the requests in turn: the first completion is left without an answer, the
    // second gets the usual one.
    agent.setScript({{"methods", {{"ferrowin/stream-completions", Json::array({{{"noAnswer", true}}, Json::object()})}}}});
    startController();
    const CompletionRequest request = completionRequest();
    QCoro::Task<CompletionsResponse> waiting = service->getCompletions(request);
    // Makes sure the first request has reached the agent, so that the second call meets a
    // completion which really is waiting for its answer.
    ASSERT_TRUE(agent.waitForReceived("ferrowin/stream-completions"));
    const CompletionsResponse answer = await(service->getCompletions(request));
    EXPECT_FALSE(answer.completions.empty());
    // Caught by hand because the kind of the error matters, not just its type; returning normally
    // is reported as a failure.
    try {
        await(std::move(waiting));
        ADD_FAILURE() << "the cancelled completion returned";
    } catch (const ProtocolTransportError &error) {
        EXPECT_EQ(error.kind(), ProtocolTransportError::Kind::cancelledRequest);
    }
}

TEST_F(AgentController, CancellingAfterTheAgentExitedLogsOneErrorLine)
{
    startController();
    ASSERT_TRUE(killAgent());
    // Drops the lines written by the start and by the agent's death, so the count below covers the
    // cancellation alone.
    log->clear();
    // The failure goes to the log and not to the caller, who has nothing to handle when a
    // cancellation cannot be delivered.
    EXPECT_NO_THROW(await(service->cancelRequest()));
    const QStringList errors = logLines(Platform::OsLogType::Error);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Lsp cancelRequest:"))) << errors[0].toStdString();
}

TEST_F(AgentController, TheUpdateCheckGivesWhatTheAgentLastAnnounced)
{
    startController();
    // Nothing has been announced yet, so the version is empty although the check itself succeeds.
    EXPECT_EQ(await(service->checkUpdate(false)).version, QString());
    agent.setScript({{"methods",
                      {{"ferrowin/check_update",
                        {{"notifications", Json::array({{{"method", "ferrowin/new-version"}, {"params", {{"version", "2.0.0"}, {"distUrl", "https://localhost/2.0.0"}}}}})},
                         {"result", {{"result", true}}}}}}}});
    startController();
    QStringList announced;
    service->setUpdateCallback([&announced](const QString &version, const QString &distUrl) { announced << version << distUrl; });
    const CheckUpdateOuterResponse response = await(service->checkUpdate(true));
    EXPECT_TRUE(response.result);
    EXPECT_EQ(response.version, QStringLiteral("2.0.0"));
    EXPECT_EQ(response.distUrl, QStringLiteral("https://localhost/2.0.0"));
    EXPECT_EQ(announced, (QStringList{QStringLiteral("2.0.0"), QStringLiteral("https://localhost/2.0.0")}));
    // Index 1, because the agent's record spans both starts and index 0 is the first check. The
    // argument true arrives as rejectOnError.
    EXPECT_EQ(plain(agent.receivedMessages("ferrowin/check_update").at(1)["params"]), (nlohmann::json{{"rejectOnError", true}}));
}

TEST_F(AgentController, StoppingWaitsForTheAgentsExitAndStopsTheHealthCheck)
{
    startController();
    // Held from before the stop, so the same process can be examined and compared afterwards.
    const std::shared_ptr<ProcessChannel> process = agentProcess();
    await(service->stopLsp());
    // Read straight after the await with no further waiting, so stopLsp must not finish before the
    // process has exited.
    EXPECT_FALSE(process->isRunning());
    // A restarted agent would be a different channel object, so the same pointer shows that none
    // was started.
    EXPECT_EQ(agentProcess(), process) << "nothing starts a new agent";
    EXPECT_NO_THROW(await(service->stopLsp())) << "stopping a stopped agent";
}
