/*
 * Tests the list of open documents kept by DocumentManager and the open and close messages it
 * causes. The manager gets a callback that supplies a reporter, and the reporter here sends real
 * notifications over a connection to a scripted agent process. A test opens and closes files
 * through the fixture, then compares three things: the list, the messages the agent received, and
 * the error lines the manager logged. The agent is a separate process, so its messages are read
 * only after it has answered a later request.
 */
#include <LspService/DocumentManager.h>
#include <LspService/LanguageServer/ClientNotification.h>
#include <LspService/LanguageServer/DidCloseTextDocumentParams.h>
#include <LspService/LanguageServer/DidOpenTextDocumentParams.h>
#include <LspService/LanguageServer/OxProcessChannel.h>
#include <LspService/LanguageServer/OxServerConnection.h>
#include <SuggestionBasic/CodeLanguage.h>

#include <Support/AgentServiceSupport/DocumentFiles.h>

#include <Support/AwaitHelpers.h>
#include <Support/CapturingLogSink.h>
#include <Support/StandInAgent/StandInAgent.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using Json = TestSupport::StandInAgent::Json;

namespace {

// Tells a stand-in agent about documents over a real connection, as the agent service does.
class ConnectionDocumentReporter : public DocumentReporter
{
public:
    explicit ConnectionDocumentReporter(std::shared_ptr<OxServerConnection> connection) : connection_(std::move(connection)) {}

    static QString uriOf(const QUrl &fileURL) { return QStringLiteral("file://") + fileURL.path(); }

    QCoro::Task<void> didOpen(QUrl fileURL, QString text) override
    {
        const TextDocumentItem document{uriOf(fileURL), CodeLanguage::fromFileUrl(fileURL).rawValue(), 0, std::move(text)};
        // This is not a coroutine itself; it hands the connection's task to the caller, which sees
        // any failure to send when it awaits the task.
        return connection_->sendNotification(ClientNotification(ClientNotification::Kind::didOpen, DidOpenTextDocumentParams{document}));
    }

    QCoro::Task<void> didClose(QUrl fileURL) override
    {
        return connection_->sendNotification(ClientNotification(ClientNotification::Kind::didClose, DidCloseTextDocumentParams{{uriOf(fileURL)}}));
    }

private:
    std::shared_ptr<OxServerConnection> connection_;
};

class OpenDocumentList : public testing::Test
{
protected:
    // Each step needs the one before it: the process provides the channel, the connection runs
    // over the channel, and the reporter sends through the connection.
    void SetUp() override
    {
        const LaunchParameters parameters{TestSupport::StandInAgent::executablePath(), {}, agent.environment(), std::nullopt};
        process = TestSupport::await(oxProcessChannel(parameters, {}));
        connection = OxServerConnection::create(process.channel);
        reporter = std::make_unique<ConnectionDocumentReporter>(connection);
        // The manager asks for the reporter through this callback, and the counter shows whether
        // it asked at all. That is how a test can tell that a refused file never got as far as the
        // agent.
        documents = DocumentManager::create([this]() -> DocumentReporter & {
            ++agentRequests;
            return *reporter;
        });
    }

    QUrl file(const QString &name, const QByteArray &content = "let x = 1\n") const { return TestSupport::writeDocument(folder, name, content); }

    void open(const QUrl &fileURL) const { TestSupport::await(documents->openDocument(fileURL)); }
    void close(const QUrl &fileURL) const { TestSupport::await(documents->closeDocument(fileURL)); }

    // The addresses of the documents the agent was told about by the method, in order. The agent
    // takes messages in order, so once it has answered a request it has seen all sent before.
    std::vector<std::string> reported(const std::string &method) const
    {
        // This request goes straight over the connection and not through the manager, so it does
        // not raise agentRequests. Its method is not a document message and so does not show up
        // among the results.
        TestSupport::await(connection->sendRequest<nlohmann::json>(ClientRequest::custom(QStringLiteral("ferrowin/check_update"), nlohmann::json::object())));
        std::vector<std::string> uris;
        for (const Json &message : agent.receivedMessages(method))
            uris.push_back(message["params"]["textDocument"]["uri"].get<std::string>());
        return uris;
    }

    static std::string uriOf(const QUrl &fileURL) { return ConnectionDocumentReporter::uriOf(fileURL).toStdString(); }

    // The error lines the list wrote.
    QStringList errorLines() const
    {
        QStringList lines;
        for (const TestSupport::CapturedLogEntry &entry : log->entries()) {
            // Only lines logged from DocumentManager's own functions count; errors logged by other
            // classes, for example while the agent is being stopped, would upset the counts.
            if (entry.type == Platform::OsLogType::Error && entry.message.contains(QLatin1String("function: DocumentManager::")))
                lines.append(entry.message);
        }
        return lines;
    }

    void stopAgent() const
    {
        process.process->kill();
        // Killing a process does not end it at once, so the test waits until it is gone before it
        // goes on to report anything.
        TestSupport::waitUntil([this] { return !process.process->isRunning(); });
    }

    // Members are destroyed in reverse order, so the manager goes before the reporter its callback
    // refers to, and the log capture, declared first, goes last.
    TestSupport::ScopedLogCapture log;
    TestSupport::StandInAgent agent;
    QTemporaryDir folder;
    AgentProcessChannel process;
    std::shared_ptr<OxServerConnection> connection;
    std::unique_ptr<ConnectionDocumentReporter> reporter;
    std::shared_ptr<DocumentManager> documents;
    int agentRequests = 0;
};

} // namespace

TEST_F(OpenDocumentList, ReportsEachOpenedFileOnceInTheOrderOfOpening)
{
    const QUrl first = file(QStringLiteral("a b/main.swift"), "print(1)\n");
    const QUrl second = file(QStringLiteral("lib.py"));
    open(first);
    open(second);
    // Opening a listed file again neither reports it twice nor moves it to the end of the list.
    open(first);

    EXPECT_EQ(documents->getOpenedDocuments(), (QList<QUrl>{first, second}));
    EXPECT_EQ(reported("textDocument/didOpen"), (std::vector<std::string>{uriOf(first), uriOf(second)}));
    const Json opened = agent.receivedMessages("textDocument/didOpen").at(0)["params"]["textDocument"];
    // Dumping and parsing turns the agent's JSON type into the plain one, so the comparison does
    // not depend on the order of keys.
    EXPECT_EQ(nlohmann::json::parse(opened.dump()), (nlohmann::json{{"uri", uriOf(first)}, {"languageId", "swift"}, {"version", 0}, {"text", "print(1)\n"}}));
    EXPECT_TRUE(errorLines().isEmpty());
}

TEST_F(OpenDocumentList, RefusesAFolderAndAFileWithoutExtension)
{
    const QUrl withoutExtension = file(QStringLiteral("Makefile"));
    // A name ending in a dot has an empty extension and is refused just like one with no dot.
    const QUrl endingInADot = file(QStringLiteral("notes."));
    // The folder's name has an extension, so it would get past the extension check; only the check
    // for a folder can refuse it.
    QDir().mkpath(folder.filePath(QStringLiteral("Sources.swift")));
    const QUrl folderURL = QUrl::fromLocalFile(folder.filePath(QStringLiteral("Sources.swift")));
    const struct
    {
        QUrl address;
        QString line;
    } cases[] = {
        {folderURL, QStringLiteral("Lsp open ") + folderURL.toString(QUrl::FullyEncoded) + QStringLiteral(" failed : file is isDirectory.")},
        {withoutExtension, QStringLiteral("Lsp open ") + withoutExtension.toString(QUrl::FullyEncoded) + QStringLiteral(" failed without file extension.")},
        {endingInADot, QStringLiteral("Lsp open ") + endingInADot.toString(QUrl::FullyEncoded) + QStringLiteral(" failed without file extension.")},
    };
    for (const auto &[address, line] : cases) {
        // Starts each case with an empty log, so that exactly one error line belongs to this
        // address.
        log->clear();
        open(address);
        const QStringList errors = errorLines();
        ASSERT_EQ(errors.size(), 1) << address.toString().toStdString();
        EXPECT_TRUE(errors[0].endsWith(QStringLiteral("message: ") + line)) << errors[0].toStdString();
    }
    EXPECT_TRUE(documents->getOpenedDocuments().isEmpty());
    EXPECT_TRUE(reported("textDocument/didOpen").empty());
    EXPECT_EQ(agentRequests, 0) << "a refused file does not start the agent";
}

// A file that cannot be read is taken off the list, so that opening it once it is readable
// reports it.
TEST_F(OpenDocumentList, AFileThatCannotBeReadIsLoggedAndLeftOffTheList)
{
    // In Latin-1 the byte E9 is a whole letter, but in UTF-8 it opens a sequence of three bytes,
    // and the line break after it cannot continue one. The next file ends right after C3, which
    // opens a sequence of two bytes. The third file is never written.
    const QUrl invalidUtf8 = file(QStringLiteral("latin1.swift"), "caf\xe9\n");
    const QUrl cutOff = file(QStringLiteral("cut.swift"), "caf\xc3");
    const QUrl missing = QUrl::fromLocalFile(folder.filePath(QStringLiteral("missing.swift")));
    for (const QUrl &address : {invalidUtf8, cutOff, missing}) {
        log->clear();
        open(address);
        EXPECT_EQ(errorLines().size(), 1) << address.toString().toStdString();
        EXPECT_FALSE(documents->getOpenedDocuments().contains(address));
    }
    EXPECT_TRUE(reported("textDocument/didOpen").empty());

    // Writes the same path again, now with the letter as the valid pair C3 A9, so the address from
    // before can be opened once more.
    file(QStringLiteral("latin1.swift"), "caf\xc3\xa9\n");
    open(invalidUtf8);
    EXPECT_EQ(documents->getOpenedDocuments(), QList<QUrl>{invalidUtf8});
    EXPECT_EQ(reported("textDocument/didOpen"), std::vector<std::string>{uriOf(invalidUtf8)});
    EXPECT_EQ(agent.receivedMessages("textDocument/didOpen").at(0)["params"]["textDocument"]["text"], "caf\xc3\xa9\n");
}

TEST_F(OpenDocumentList, ClosingReportsOnlyListedFiles)
{
    const QUrl opened = file(QStringLiteral("a.swift"));
    const QUrl neverOpened = file(QStringLiteral("b.swift"));
    open(opened);
    // Closing a file that is not listed sends nothing and logs nothing. The second close of the
    // opened file below is the same case, since the first one took it off the list.
    close(neverOpened);
    close(opened);
    close(opened);

    EXPECT_TRUE(documents->getOpenedDocuments().isEmpty());
    EXPECT_EQ(reported("textDocument/didClose"), std::vector<std::string>{uriOf(opened)});
    EXPECT_TRUE(errorLines().isEmpty());
}

TEST_F(OpenDocumentList, TwoSpellingsOfOnePathAreTwoEntries)
{
    const QUrl plain = file(QStringLiteral("x/a.swift"));
    // The address keeps the "./" because fromLocalFile does not tidy the path, so the two
    // addresses differ although they lead to one file. The list compares addresses, not files.
    const QUrl withCurrentFolder = QUrl::fromLocalFile(folder.filePath(QStringLiteral("x/./a.swift")));
    open(plain);
    open(withCurrentFolder);

    EXPECT_EQ(documents->getOpenedDocuments(), (QList<QUrl>{plain, withCurrentFolder}));
    EXPECT_EQ(reported("textDocument/didOpen"), (std::vector<std::string>{uriOf(plain), uriOf(withCurrentFolder)}));
}

// The list keeps what it was told when the agent cannot hear it: an opened file stays listed for
// the next agent, a closed one stays off.
TEST_F(OpenDocumentList, AReportTheAgentCannotTakeIsLoggedAndTheListKeepsTheChange)
{
    const QUrl closedMeanwhile = file(QStringLiteral("a.swift"));
    const QUrl openedMeanwhile = file(QStringLiteral("b.swift"));
    // Opened while the agent still runs, so that there is an entry to close after it has stopped.
    open(closedMeanwhile);
    stopAgent();
    log->clear();

    close(closedMeanwhile);
    EXPECT_EQ(errorLines().size(), 1);
    open(openedMeanwhile);
    // The log is not cleared between the two steps, so this is the sum: one line for the close and
    // one for the open.
    EXPECT_EQ(errorLines().size(), 2);
    // The failed close still removed its file and the failed open still added its own. A file that
    // cannot be read, by contrast, is taken off the list again.
    EXPECT_EQ(documents->getOpenedDocuments(), QList<QUrl>{openedMeanwhile});
}
