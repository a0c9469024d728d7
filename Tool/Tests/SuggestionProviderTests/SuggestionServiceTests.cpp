/*
 * Runs the suggestion service against a scripted agent process and checks both the messages the
 * agent receives and what the caller gets back. A request first reports the document's text as
 * changed, then asks for completions, turns the answers into suggestions and passes them through
 * the completion handlers. Failures from the agent are logged and give an empty list, but a
 * document that cannot be read fails the call. The tests share a fixture that owns the controller,
 * the agent, the log and a temporary folder; the controller must be started before a service call.
 */
#include <Support/AgentServiceSupport/AgentControllerFixture.h>

#include <SuggestionProvider/SuggestionService.h>

#include <LspService/LanguageServer/ProtocolTransportError.h>
#include <LspService/LspServiceError.h>
#include <Preferences/SharedUserDefaults.h>

#include <gtest/gtest.h>

#include <optional>

using TestSupport::await;
using Json = TestSupport::AgentControllerFixture::Json;

namespace {

const QString presentationModeKey = QStringLiteral("SuggestionPresentationMode");

class SuggestionServiceTest : public testing::Test, public TestSupport::AgentControllerFixture
{
protected:
    // The presentation mode lives in the shared defaults and not in the fixture, so it is cleared
    // here lest a value set by one test change the requests of the next.
    SuggestionServiceTest() { sharedUserDefaults()->setValueForKey(std::nullopt, presentationModeKey); }

    // A service over this test's controller, made once the controller runs.
    SuggestionService &suggestionService()
    {
        // The service is given a function and not the object itself, so the fixture's service is
        // looked up when the function is called. The one instance is kept for the whole test, and
        // handlers set on it stay in force for later calls.
        if (!suggestions)
            suggestions.emplace([this]() -> LspServiceProtpcol & { return *service; });
        return *suggestions;
    }

    // A snapshot of the file's text with the cursor at the end of its first line.
    static SuggestionRequest requestFor(const QUrl &fileURL, const QString &content)
    {
        QStringList lines;
        // Splitting drops the line breaks, so each part gets its own back. The last part never had
        // one, which is why it is chopped again: "x = \n" becomes "x = \n" and "".
        for (const QString &line : content.split(u'\n'))
            lines.append(line + u'\n');
        lines.last().chop(1);
        // Stands just before the first line's break: "x = \n" has 5 code units, so the cursor is
        // at 4. This needs content with at least one line break; empty content would give -1.
        const Position cursor{0, lines.first().size() - 1};
        return SuggestionRequest(fileURL, QStringLiteral("a.swift"), content, content, lines, cursor, cursor.character, 4, 2, true, {});
    }

    // Waits for the call to finish and lets its exception through, which the test for an
    // unreadable document relies on.
    std::vector<CodeSuggestion> suggestionsFor(const SuggestionRequest &request) { return await(suggestionService().getSuggestions(request, workspace)); }

    // A file the agent has been told of.
    QUrl openedFile(const QString &name, const QByteArray &content)
    {
        // The file on disk and the text sent to the agent are the same here. Tests in which the
        // agent should not know the document call file() alone.
        const QUrl document = file(name, content);
        await(service->didOpen(document, QString::fromUtf8(content)));
        return document;
    }

    QStringList serviceErrors() const { return logLines(Platform::OsLogType::Error, QStringLiteral("SuggestionService")); }

    const WorkspaceInfo workspace{QUrl::fromLocalFile(QStringLiteral("/work")), QUrl::fromLocalFile(QStringLiteral("/work/project"))};
    std::optional<SuggestionService> suggestions;
};

// The agent answers a completion request for a document it does not know with this.
Json notOpenedError(const std::string &uri)
{
    // The address between the brackets matters: the service compares it with the requested
    // document before it opens anything.
    return Json{{"code", -32603}, {"message", "Document [" + uri + "] is not opened yet."}};
}

// The message as plain JSON, its keys compared whatever their order.
nlohmann::json plain(const Json &message)
{
    return nlohmann::json::parse(message.dump());
}

QString closedChannel()
{
    return QString::fromUtf8(ProtocolTransportError::dataStreamClosed().what());
}

} // namespace

TEST_F(SuggestionServiceTest, ReportsTheWholeDocumentAsChanged)
{
    struct Case
    {
        const char *name;
        QStringList lines;
        Json end;
    };
    QStringList tenLines;
    for (int index = 0; index < 9; ++index)
        tenLines.append(QStringLiteral("line %1\n").arg(index));
    // The reported end is the index of the last line and that line's length less one, held at
    // zero. With "abc" as the tenth line this is {9, 2}; an empty tenth line gives {9, 0}, and no
    // lines give {0, 0}.
    const Case cases[] = {
        {"no lines", {}, {{"line", 0}, {"character", 0}}},
        {"ten lines, the last \"abc\"", tenLines + QStringList{"abc"}, {{"line", 9}, {"character", 2}}},
        {"ten lines, the last empty", tenLines + QStringList{""}, {{"line", 9}, {"character", 0}}},
    };
    startController();
    const QUrl document = openedFile(QStringLiteral("main.swift"), "let x = 1\n");
    for (const Case &change : cases) {
        SCOPED_TRACE(change.name);
        SuggestionRequest request = requestFor(document, QStringLiteral("let x = 1\n"));
        // Content and lines are replaced together, because the range is worked out from the lines
        // while the text sent is the content.
        request.content = change.lines.join(QString());
        request.lines = change.lines;
        suggestionsFor(request);

        // The cases use one document and one agent, so earlier reports are still in the list and
        // only the last belongs to this case.
        const Json reported = received("textDocument/didChange").back()["params"]["contentChanges"];
        ASSERT_EQ(reported.size(), 1u);
        EXPECT_EQ(plain(reported[0]["range"]), plain(Json{{"start", {{"line", 0}, {"character", 0}}}, {"end", change.end}}));
        EXPECT_EQ(reported[0]["text"], request.content.toStdString());
    }
    EXPECT_TRUE(serviceErrors().isEmpty());
}

// The completion is asked for without waiting for the change report to be written; the agent
// still reads the report first, so its completion is for the reported text.
TEST_F(SuggestionServiceTest, TheAgentReadsTheChangeBeforeTheCompletionRequest)
{
    startController();
    const QUrl document = openedFile(QStringLiteral("main.swift"), "let x = 1\n");
    for (int round = 0; round < 3; ++round)
        suggestionsFor(requestFor(document, QStringLiteral("let x = %1\n").arg(round)));

    std::vector<std::string> order;
    // No extra wait is needed: each round returned only after its completion was answered, so the
    // agent has already read both messages of that round.
    for (const Json &message : agent.receivedMessages()) {
        const std::string method = message.value("method", std::string());
        if (method == "textDocument/didChange" || method == "ferrowin/stream-completions")
            order.push_back(method);
    }
    // Three rounds of two messages each: the even places must be reports and the odd ones
    // completion requests.
    ASSERT_EQ(order.size(), 6u);
    for (size_t index = 0; index < order.size(); ++index)
        EXPECT_EQ(order[index], index % 2 == 0 ? "textDocument/didChange" : "ferrowin/stream-completions") << index;
}

TEST_F(SuggestionServiceTest, AsksForSingleLineCompletionsOnlyInLineMode)
{
    struct Case
    {
        const char *name;
        std::optional<QVariant> stored;
        bool singleLine;
    };
    // Only the stored text "line" turns the option on. A missing value, an unknown text and a
    // value that is not text at all behave like "auto" and raise no error.
    const Case cases[] = {
        {"line", QStringLiteral("line"), true},
        {"auto", QStringLiteral("auto"), false},
        {"unset", std::nullopt, false},
        {"unknown text", QStringLiteral("sideways"), false},
        {"another type", true, false},
    };
    startController();
    const QUrl document = openedFile(QStringLiteral("main.swift"), "let x = 1\n");
    for (const Case &mode : cases) {
        SCOPED_TRACE(mode.name);
        // The service is the same for all rows, so the mode has to be read anew for each request;
        // a value kept from the first would fail the second row.
        sharedUserDefaults()->setValueForKey(mode.stored, presentationModeKey);
        SuggestionRequest request = requestFor(document, QStringLiteral("let x = 1\nlet y = 2"));
        // Moves the cursor off the first line, where requestFor puts it, to show that the position
        // sent is the request's own.
        request.cursorPosition = Position{1, 4};
        suggestionsFor(request);

        const Json sent = received("ferrowin/stream-completions").back()["params"];
        const Json expected = {{"uri", uriOf(document)}, {"eol", 1}, {"indentSize", 2}, {"insertSpaces", true},
                               {"position", {{"line", 1}, {"character", 4}}}, {"extOptions", {{"forceCompletionSingleline", mode.singleLine}}}};
        EXPECT_EQ(plain(sent), plain(expected));
    }
}

// The agent's completions become suggestions at the cursor, in order, without the empty ones,
// and then pass the handlers: none here, the first-line handler by default.
TEST_F(SuggestionServiceTest, TurnsTheAgentsCompletionsIntoSuggestions)
{
    // This range differs from the cursor at {0, 4}, so the test can tell that a suggestion's
    // position comes from the request and its range from the agent.
    const Json range = {{"start", {{"line", 0}, {"character", 2}}}, {"end", {{"line", 0}, {"character", 3}}}};
    agent.setScript({{"methods",
                      {{"ferrowin/stream-completions",
                        {{"result",
                          {{"prompt", ""},
                           {"completions",
                            Json::array({{{"insertText", "first"}, {"id", "c-1"}, {"modelId", "m"}, {"range", range}},
                                         {{"insertText", ""}, {"id", "c-2"}, {"range", range}},
                                         {{"insertText", "third\n"}, {"id", "c-3"}, {"range", range}}})}}}}}}}});
    startController();
    const QUrl document = openedFile(QStringLiteral("main.swift"), "x = \n");
    const SuggestionRequest request = requestFor(document, QStringLiteral("x = \n"));
    const CursorRange agentRange(Position{0, 2}, Position{0, 3});

    // An empty list switches the handlers off, which leaves the suggestions as they were made from
    // the agent's answer, including the final line break of "third\n".
    suggestionService().setCompletionHandlers({});
    // From here on the name means this list and hides the helper function plain().
    const std::vector<CodeSuggestion> plain = suggestionsFor(request);
    const std::vector<CodeSuggestion> expectedPlain = {CodeSuggestion(QStringLiteral("c-1"), QStringLiteral("first"), Position{0, 4}, agentRange),
                                                       CodeSuggestion(QStringLiteral("c-3"), QStringLiteral("third\n"), Position{0, 4}, agentRange)};
    EXPECT_EQ(plain, expectedPlain);
    ASSERT_EQ(plain.size(), 2u);
    // Equality ignores the model and the comments, so the comparison above says nothing about
    // them.
    EXPECT_EQ(plain[0].modelId, QStringLiteral("m"));
    EXPECT_TRUE(plain[0].middlewareComments.isEmpty());

    // A fresh service is used because the fixture's one has had its handlers removed. With the
    // default handler the four units before the cursor are put in front, "third\n" loses its
    // break, and the agent's range gives way to {0, 0} to {0, 4}.
    const std::vector<CodeSuggestion> handled = await(SuggestionService([this]() -> LspServiceProtpcol & { return *service; }).getSuggestions(request, workspace));
    const CursorRange lineStart(Position{0, 0}, Position{0, 4});
    const std::vector<CodeSuggestion> expectedHandled = {CodeSuggestion(QStringLiteral("c-1"), QStringLiteral("x = first"), Position{0, 0}, lineStart),
                                                         CodeSuggestion(QStringLiteral("c-3"), QStringLiteral("x = third"), Position{0, 0}, lineStart)};
    EXPECT_EQ(handled, expectedHandled);
}

// The document was never opened in the agent: its text on disk is opened, the failed request is
// not repeated, and the next request finds the document.
TEST_F(SuggestionServiceTest, OpensADocumentTheAgentHasNotOpened)
{
    startController();
    // The disk text and the editor text differ so that the opening shows which one was sent. The
    // space in the name makes the document's address percent-encoded, and it must still match when
    // it comes back in the agent's message.
    const QUrl document = file(QStringLiteral("a b.swift"), "x = \non disk\n");
    const SuggestionRequest request = requestFor(document, QStringLiteral("x = \nin the editor\n"));

    EXPECT_TRUE(suggestionsFor(request).empty());
    const std::vector<Json> opened = received("textDocument/didOpen");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0]["params"]["textDocument"]["uri"], uriOf(document));
    EXPECT_EQ(opened[0]["params"]["textDocument"]["text"], "x = \non disk\n");
    EXPECT_EQ(received("ferrowin/stream-completions").size(), 1u);
    const QStringList errors = serviceErrors();
    ASSERT_EQ(errors.size(), 1);
    // Only the beginning is compared, because the rest contains the temporary folder's path.
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Get suggestions failed:JSONRPCResponseError(code: -32603, message: Document [")));

    // The agent knows the document now, so the same request gives suggestions and leads to no
    // second opening.
    EXPECT_FALSE(suggestionsFor(request).empty());
    EXPECT_EQ(received("textDocument/didOpen").size(), 1u);
}

TEST_F(SuggestionServiceTest, ADocumentThatCannotBeReadFailsTheCall)
{
    startController();
    // The folder "gone" is never created. The agent answers that the document is not opened, and
    // the service then fails to read it from disk.
    const QUrl missing = QUrl::fromLocalFile(folder.filePath(QStringLiteral("gone/a b.swift")));
    try {
        suggestionsFor(requestFor(missing, QStringLiteral("x = \n")));
        ADD_FAILURE() << "the call did not fail";
    } catch (const LspServiceError &error) {
        EXPECT_EQ(error.kind(), LspServiceError::Kind::documentUnreadable);
    }
    EXPECT_TRUE(received("textDocument/didOpen").empty());
    // This failure goes to the caller as an exception and is not logged as well, the reverse of an
    // error answered by the agent.
    EXPECT_TRUE(serviceErrors().isEmpty());
}

// Only the request's own document is read and sent, whatever the agent's text names.
TEST_F(SuggestionServiceTest, OpensNothingWhenTheAgentNamesAnotherDocument)
{
    struct Case
    {
        const char *name;
        std::string address;
        QStringList errorsBefore;
    };
    const QUrl document = file(QStringLiteral("main.swift"), "x = \n");
    // This file exists and can be read, so only the comparison of addresses keeps its text from
    // being sent.
    const QUrl other = file(QStringLiteral("other.swift"), "secret\n");
    // The second and third rows carry the requested document's own path with another host or
    // scheme, so comparing paths alone would wrongly match. The last row cannot be made into an
    // address, which logs a line of its own before the usual failure.
    const Case cases[] = {
        {"another file", uriOf(other), {}},
        {"the file on another host", "file://elsewhere" + document.path().toStdString(), {}},
        {"another scheme", "https://localhost" + document.path().toStdString(), {}},
        {"not an address", "http://[::1", {QStringLiteral("无法创建 URL 对象，字符串格式可能不正确。")}},
    };
    // The array holds one answer for each completion request in turn, so its order has to match
    // that of the loop below.
    Json answers = Json::array();
    for (const Case &answer : cases)
        answers.push_back({{"error", notOpenedError(answer.address)}});
    agent.setScript({{"methods", {{"ferrowin/stream-completions", answers}}}});
    startController();
    // The agent knows the document from the start, and this opening is the single one counted in
    // every row.
    await(service->didOpen(document, QStringLiteral("x = \n")));

    for (const Case &answer : cases) {
        SCOPED_TRACE(answer.name);
        // Without this the errors of earlier rows would still be in the log and the exact
        // comparison would fail.
        log->clear();
        EXPECT_TRUE(suggestionsFor(requestFor(document, QStringLiteral("x = \n"))).empty());
        EXPECT_EQ(received("textDocument/didOpen").size(), 1u) << "only the test's own opening";
        const QString failure = QStringLiteral("Get suggestions failed:JSONRPCResponseError(code: -32603, message: Document [%1] is not opened yet.)")
                                    .arg(QString::fromStdString(answer.address));
        EXPECT_EQ(serviceErrors(), answer.errorsBefore + QStringList{failure});
    }
}

TEST_F(SuggestionServiceTest, AnAgentThatHasEndedGivesNoSuggestions)
{
    startController();
    const QUrl document = openedFile(QStringLiteral("main.swift"), "x = \n");
    ASSERT_TRUE(killAgent());

    EXPECT_TRUE(suggestionsFor(requestFor(document, QStringLiteral("x = \n"))).empty());
    // The change report fails on the closed stream too, yet exactly one line is expected for the
    // whole call.
    EXPECT_EQ(serviceErrors(), QStringList{QStringLiteral("Get suggestions failed:") + closedChannel()});
}

TEST_F(SuggestionServiceTest, ReportsAnAcceptedSuggestionAndNeverFails)
{
    startController();
    const QUrl document = file(QStringLiteral("a b.swift"));
    // The position {3, 4} and the start of the range {3, 0} differ on purpose: both positions in
    // the report must come from the start of the range.
    CodeSuggestion accepted(QStringLiteral("c-1"), QStringLiteral("x = 1"), Position{3, 4}, CursorRange(Position{3, 0}, Position{3, 4}), QStringLiteral("m"));

    await(suggestionService().notifyAccepted(document, accepted, workspace));
    const std::vector<Json> reports = received("ferrowin-notify/accept-completion");
    ASSERT_EQ(reports.size(), 1u);
    const nlohmann::json start = {{"line", 3}, {"character", 0}};
    EXPECT_EQ(plain(reports[0]["params"]),
              (nlohmann::json{{"completionId", "c-1"}, {"snippet", "x = 1"}, {"uri", uriOf(document)}, {"position", start}, {"insertPosition", start}}));

    // With the agent gone the notification still returns normally. Its failure is logged as the
    // bare error text, without the prefix used for failed suggestion requests.
    ASSERT_TRUE(killAgent());
    await(suggestionService().notifyAccepted(document, accepted, workspace));
    EXPECT_EQ(serviceErrors(), QStringList{closedChannel()});
}

TEST_F(SuggestionServiceTest, CancelsTheRunningRequestAndOnlyPrintsARejection)
{
    startController();
    // No completion is running at this point, and the cancellation is sent all the same.
    await(suggestionService().cancelRequest());
    EXPECT_EQ(received("$/cancelRequest").size(), 1u);

    testing::internal::CaptureStdout();
    await(suggestionService().notifyRejected(file(QStringLiteral("main.swift")), {}, workspace));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "notifyRejected\n");
    // The result is not needed; the call makes the agent answer a check, so that a message sent by
    // the rejection would have been read before the list is taken. Together with the call above it
    // accounts for the two checks in the expected list.
    received("$/cancelRequest");
    std::vector<std::string> methods;
    for (const Json &message : agent.receivedMessages())
        methods.push_back(message["method"].get<std::string>());
    EXPECT_EQ(methods, (std::vector<std::string>{"$/cancelRequest", "ferrowin/check_update", "ferrowin/check_update"}))
        << "the rejection is not sent; each check only waits for the agent";
}

TEST(SuggestionRecords, WorkspaceInfoAndSnippetsInJson)
{
    const WorkspaceInfo info{QUrl::fromLocalFile(QStringLiteral("/work/a b")), QUrl::fromLocalFile(QStringLiteral("/work/a b/p"))};
    const nlohmann::json infoJson = info;
    // The JSON form holds full addresses, with the space as %20, while id() gives the plain path
    // of the workspace with the space intact.
    EXPECT_EQ(infoJson, (nlohmann::json{{"workspaceURL", "file:///work/a%20b"}, {"projectURL", "file:///work/a%20b/p"}}));
    EXPECT_EQ(infoJson.get<WorkspaceInfo>(), info);
    EXPECT_EQ(info.id(), QStringLiteral("/work/a b"));
    // Both addresses are required, and text that is no valid address fails the decode instead of
    // giving an empty one.
    EXPECT_THROW((nlohmann::json{{"workspaceURL", "file:///w"}}.get<WorkspaceInfo>()), nlohmann::json::exception);
    EXPECT_THROW((nlohmann::json{{"workspaceURL", "http://[::1"}, {"projectURL", "file:///w"}}.get<WorkspaceInfo>()), nlohmann::json::exception);

    const RelevantCodeSnippet snippet{QStringLiteral("let a = 1"), 3, QStringLiteral("/work/a.swift")};
    const nlohmann::json snippetJson = snippet;
    EXPECT_EQ(snippetJson, (nlohmann::json{{"content", "let a = 1"}, {"priority", 3}, {"filePath", "/work/a.swift"}}));
    EXPECT_EQ(snippetJson.get<RelevantCodeSnippet>(), snippet);
    // A snippet without its file path is refused as well; none of its three values falls back to a
    // default when decoding.
    EXPECT_THROW((nlohmann::json{{"content", "x"}, {"priority", 1}}.get<RelevantCodeSnippet>()), nlohmann::json::exception);
}
