#include "ProcessTestSupport.h"

#include <Support/AgentLinkSupport/ProcessExitPrinter.h>

#include <LspService/LanguageServer/AgentProcessError.h>
#include <LspService/LanguageServer/FramedDataChannel.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <string>

using namespace ChannelTestSupport;
using namespace ProcessTestSupport;
using TestSupport::StandInAgent;

namespace {

// loggedMessages searches for this text between " function: " and " message: ", so it must equal
// the name the channel logs under.
const QString channelFunction = QStringLiteral("oxProcessChannel");

const QByteArray firstMessage = R"({"jsonrpc":"2.0","id":1,"result":{"result":true}})";
const QByteArray secondMessage = R"({"jsonrpc":"2.0","method":"ferrowin/server-log","params":"agent started"})";

// Joins the chunks until the stream ends, so chunk boundaries are lost. An empty chunk does not
// stop the loop, since only the optional's presence is tested.
QByteArray readToEnd(const std::shared_ptr<DataChannel> &channel)
{
    QByteArray all;
    while (const std::optional<QByteArray> chunk = next(channel))
        all += *chunk;
    return all;
}

// The text inside that many arrays.
std::string nestedArrays(int levels, const std::string &inner)
{
    // With two levels and the inner text x this gives [[x]].
    return std::string(std::size_t(levels), '[') + inner + std::string(std::size_t(levels), ']');
}

// Turns the expected exception into its kind. Exceptions of other types pass through to the test
// framework. The value returned when nothing is thrown is launchFailed only because something must
// be returned; the recorded failure keeps a caller that expects launchFailed from passing.
AgentProcessError::Kind processErrorOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const AgentProcessError &error) {
        return error.kind();
    }
    ADD_FAILURE() << "no AgentProcessError";
    return AgentProcessError::Kind::launchFailed;
}

} // namespace

// One agent and one framer serve all splits, so bytes left over from one split would spoil the
// messages of the next.
TEST(AgentProcessChannel, DeliversTwoMessagesSplitAtEveryBytePosition)
{
    StandInAgent agent;
    const Launched launched = launchAgent(agent);
    const std::shared_ptr<TapChannel> tap = TapChannel::create(launched.link.channel);
    // The framer reads through the tap, which therefore counts raw bytes before they are cut into
    // messages.
    const std::shared_ptr<FramedDataChannel> framed = FramedDataChannel::create(tap);

    const QByteArray stream = MessageFramer::frame(firstMessage) + MessageFramer::frame(secondMessage);
    // Running from 1 to size - 1 keeps both parts non-empty and puts the cut inside headers,
    // between them and inside bodies.
    for (qsizetype split = 1; split < stream.size(); ++split) {
        // The tap's count grows over the whole test: with a stream of N bytes the second split
        // starts at N, the third at 2N.
        const qsizetype before = tap->seenBytes();
        write(framed, writeRawNotification(stream.first(split)));
        // The first part has been read as chunks of its own before the rest is written.
        ASSERT_TRUE(TestSupport::waitUntil([&] { return tap->seenBytes() == before + split; }));
        write(framed, writeRawNotification(stream.sliced(split)));
        EXPECT_EQ(next(framed), firstMessage) << "split at byte " << split;
        EXPECT_EQ(next(framed), secondMessage) << "split at byte " << split;
    }
    write(framed, exitNotification());
    EXPECT_TRUE(launched.waitForTermination());
    EXPECT_EQ(next(framed), std::nullopt);
}

TEST(AgentProcessChannel, DeliversTwoMessagesOfOneReadAndIgnoresOtherHeaders)
{
    StandInAgent agent;
    const Launched launched = launchAgent(agent);
    const std::shared_ptr<TapChannel> tap = TapChannel::create(launched.link.channel);
    const std::shared_ptr<FramedDataChannel> framed = FramedDataChannel::create(tap);

    // The unknown header comes first, so the parser has to pass over it to find the length. The
    // length counts the body alone, not the headers.
    const QByteArray withContentType = "Content-Type: application/vscode-jsonrpc; charset=utf-8\r\nContent-Length: "
                                       + QByteArray::number(secondMessage.size()) + "\r\n\r\n" + secondMessage;
    const QByteArray both = MessageFramer::frame(firstMessage) + withContentType;
    write(framed, writeRawNotification(both));
    EXPECT_EQ(next(framed), firstMessage);
    EXPECT_EQ(next(framed), secondMessage);
    EXPECT_EQ(tap->seen(), QList<QByteArray>{both}) << "one write of the agent arrives as one chunk";

    write(framed, exitNotification());
    EXPECT_TRUE(launched.waitForTermination());
}

// Covers a header block without a length, a length that is no number and a negative one. The agent
// stays alive throughout, so the end of the stream comes from the framing alone.
TEST(AgentProcessChannel, MalformedFramingEndsTheIncomingSideWhileTheAgentRuns)
{
    const QByteArray malformed[] = {
        "Content-Type: application/json\r\n\r\n{}",
        "Content-Length: forty\r\n\r\n{}",
        "Content-Length: -1\r\n\r\n{}",
    };
    for (const QByteArray &frame : malformed) {
        // A fresh capture for each frame makes the count of one error below belong to this frame
        // only.
        TestSupport::ScopedLogCapture log;
        StandInAgent agent;
        const Launched launched = launchAgent(agent);
        const std::shared_ptr<FramedDataChannel> framed = FramedDataChannel::create(launched.link.channel);

        // The valid message in front must still be delivered, while the one behind the bad frame
        // must not be: after a broken header there is no known place to resume.
        write(framed, writeRawNotification(MessageFramer::frame(firstMessage) + frame + MessageFramer::frame(secondMessage)));
        EXPECT_EQ(next(framed), firstMessage);
        EXPECT_EQ(next(framed), std::nullopt) << frame.toStdString();
        EXPECT_EQ(loggedMessages(*log, Platform::OsLogType::Error, "FramedDataChannel::readMessages").size(), 1);
        EXPECT_TRUE(launched.link.process->isRunning());
        EXPECT_EQ(*launched.terminations, 0);

        // The agent has not been asked to exit and still runs, so the test has to end it.
        launched.link.process->kill();
        EXPECT_TRUE(launched.waitForTermination());
    }
}

TEST(AgentProcessChannel, LogsStandardErrorOncePerRunAlsoWhenEmpty)
{
    // Masking also rewrites the line compactly: the third JSON line loses its outer blanks and
    // inner spaces, while the second, which has no credential, keeps its leading space after the
    // tab. The nested case is 30,000 + 20 + 30,000 + 1 = 60,021 bytes, below 65,536, so nothing of
    // it is dropped.
    const struct
    {
        std::string written;
        QString logged;
    } runs[] = {
        {"", ""},
        // A log line's further lines begin with a tab.
        {"a\nb\n", "a\n\tb\n"},
        {"last line without its end", "last line without its end\n"},
        {"windows\r\nlines\r\n", "windows\n\tlines\n"},
        // A line that is JSON has its credentials masked; other lines are kept as written.
        {"{\"user\":\"a\",\"refresh_token\":\"secret-1\"}\n { \"user\": \"b\" }\n  {\"session\": {\"AccessToken\": \"secret-2\"}} \r\nno JSON: token\n",
         "{\"user\":\"a\",\"refresh_token\":\"******\"}\n\t { \"user\": \"b\" }\n\t{\"session\":{\"AccessToken\":\"******\"}}\n\tno JSON: token\n"},
        // Nesting as deep as the kept 64 KiB allow.
        {nestedArrays(30'000, R"({"token":"secret-3"})") + '\n', QString::fromStdString(nestedArrays(30'000, R"({"token":"******"})") + '\n')},
    };
    // The capture spans all runs, so the expected list grows by one entry per run. A run that
    // logged twice or not at all would show up at once.
    TestSupport::ScopedLogCapture log;
    StandInAgent agent;
    QStringList expected;
    for (const auto &[written, logged] : runs) {
        agent.setScript({{"startup", {{"stderr", written}, {"exitCode", 0}}}});
        const Launched launched = launchAgent(agent);
        ASSERT_TRUE(launched.waitForTermination());
        // Text written to standard error must not turn up in the incoming stream.
        EXPECT_EQ(readToEnd(launched.link.channel), QByteArray());
        expected.append(logged);
        EXPECT_EQ(loggedMessages(*log, Platform::OsLogType::Error, channelFunction), expected);
    }
    EXPECT_EQ(loggedMessages(*log, Platform::OsLogType::Info, channelFunction),
              QStringList(std::size(runs), QStringLiteral("LSP terminate in terminationHandler")));
}

TEST(AgentProcessChannel, KeepsTheLastPartOfALargeStandardErrorAndSaysHowMuchWasDropped)
{
    // 2000 lines of 100 bytes: the last 64 KiB hold 655 whole lines and part of one more.
    std::string written;
    for (int line = 0; line < 2000; ++line) {
        std::string text = "line " + std::to_string(line) + ' ';
        // Padding to 99 characters plus the line end makes each line exactly 100 bytes, whatever
        // the number of digits.
        text.resize(99, '.');
        written += text + '\n';
    }
    const std::size_t dropped = written.size() - 655 * 100;
    TestSupport::ScopedLogCapture log;
    StandInAgent agent;
    agent.setScript({{"startup", {{"stderr", written}, {"exitCode", 0}}}});
    const Launched launched = launchAgent(agent);
    ASSERT_TRUE(launched.waitForTermination());

    const QStringList errors = loggedMessages(*log, Platform::OsLogType::Error, channelFunction);
    ASSERT_EQ(errors.size(), 1);
    // Each line after the note is a further line of the one log message, so it begins with a tab.
    QString kept = QString::fromStdString(written.substr(dropped));
    // The final line end is taken off before the replacement and added back after it; otherwise a
    // lone tab would follow the last line.
    kept.chop(1);
    EXPECT_EQ(errors[0], QStringLiteral("(%1 earlier bytes dropped)\n\t").arg(dropped) + kept.replace('\n', QStringLiteral("\n\t")) + '\n');
}

TEST(AgentProcessChannel, ATerminationHandlerThatThrowsIsLogged)
{
    TestSupport::ScopedLogCapture log;
    StandInAgent agent;
    agent.setScript({{"startup", {{"exitCode", 0}}}});
    // The handler holds a copy of the pointer, so its count and the one tested here are the same
    // integer.
    const auto calls = std::make_shared<int>(0);
    const AgentProcessChannel link = TestSupport::await(oxProcessChannel({StandInAgent::executablePath(), {}, agent.environment(), std::nullopt}, [calls] {
        ++*calls;
        throw std::runtime_error("handler failed");
    }));
    EXPECT_EQ(readToEnd(link.channel), QByteArray());
    ASSERT_TRUE(TestSupport::waitUntil([&] { return *calls == 1; }));
    const QStringList errors = loggedMessages(*log, Platform::OsLogType::Error, channelFunction);
    // The run's standard error, though empty, is logged at the same level under the same function,
    // so the handler's line is filtered out by its text.
    EXPECT_EQ(errors.filter(QStringLiteral("handler failed")).size(), 1) << errors.join(u'|').toStdString();
}

TEST(AgentProcessChannel, EndsTheIncomingStreamAndCallsTheHandlerWhenTheAgentExits)
{
    StandInAgent agent;
    // The output has no header, so it is read from the raw channel; a framer would wait for one.
    agent.setScript({{"startup", {{"rawOutput", "last words"}, {"delayMs", 1}, {"exitCode", 7}}}});
    const Launched launched = launchAgent(agent);
    EXPECT_EQ(readToEnd(launched.link.channel), QByteArray("last words"));
    ASSERT_TRUE(launched.waitForTermination());
    EXPECT_EQ(*launched.terminations, 1);
    EXPECT_FALSE(launched.link.process->isRunning());
}

TEST(AgentProcessChannel, AppliesTheLaunchParameters)
{
    QTemporaryDir folder;
    // Set in this process, so a child launched without an environment of its own inherits it. The
    // second case shows that a given environment takes precedence.
    qputenv("NAVELLO_PROBE", "inherited");
    QProcessEnvironment given;
    given.insert(QStringLiteral("NAVELLO_PROBE"), QStringLiteral("given"));
    // After -c and the script, sh becomes $0 and the last entry $1. Its space shows that an
    // argument arrives whole instead of being split.
    const QStringList arguments{QStringLiteral("-c"), QStringLiteral("printf '%s|%s|%s' \"$NAVELLO_PROBE\" \"$1\" \"$(pwd -P)\""),
                                QStringLiteral("sh"), QStringLiteral("first argument")};
    // pwd -P prints the path with symbolic links resolved, so both expected folders are made
    // canonical before they are compared.
    const QString here = QDir::current().canonicalPath();
    const QString there = QDir(folder.path()).canonicalPath();

    const struct
    {
        std::optional<QProcessEnvironment> environment;
        std::optional<QString> workingDirectory;
        QString output;
    } cases[] = {
        {std::nullopt, std::nullopt, "inherited|first argument|" + here},
        {given, folder.path(), "given|first argument|" + there},
    };
    for (const auto &[environment, workingDirectory, output] : cases) {
        const Launched launched = launch({QStringLiteral("/bin/sh"), arguments, environment, workingDirectory});
        EXPECT_EQ(QString::fromUtf8(readToEnd(launched.link.channel)), output);
        EXPECT_TRUE(launched.waitForTermination());
    }
}

// Tries a missing file, a folder in place of a program and a missing working folder. Fifty
// attempts make even a small leak of descriptors or children visible against the counts taken
// beforehand.
TEST(AgentProcessChannel, AProgramThatCannotStartThrowsAndLeavesNothingBehind)
{
    TestSupport::ScopedLogCapture log;
    QTemporaryDir folder;
    const int descriptors = openDescriptorCount();
    const QList<qint64> children = childProcesses();

    const LaunchParameters unstartable[] = {
        {folder.filePath(QStringLiteral("no-such-agent")), {}, std::nullopt, std::nullopt},
        {folder.path(), {}, std::nullopt, std::nullopt},
        {StandInAgent::executablePath(), {}, std::nullopt, folder.filePath(QStringLiteral("no-such-folder"))},
    };
    for (int attempt = 0; attempt < 50; ++attempt) {
        const LaunchParameters &parameters = unstartable[attempt % std::size(unstartable)];
        // A failed start is reported by the exception alone: the termination handler must not run,
        // and the log stays empty.
        EXPECT_EQ(processErrorOf([&] { TestSupport::await(oxProcessChannel(parameters, [] { ADD_FAILURE() << "terminated"; })); }),
                  AgentProcessError::Kind::launchFailed);
    }
    // Released processes are deleted from the event loop.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return openDescriptorCount() == descriptors; }));
    EXPECT_EQ(childProcesses(), children);
    EXPECT_TRUE(log->entries().isEmpty());
}

TEST(AgentProcessChannel, AStartThatFailsInTheChildThrows)
{
    QTemporaryDir folder;
    // Executable, but its interpreter does not exist: only the start itself finds that out.
    QFile script(folder.filePath(QStringLiteral("agent")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/no/such/interpreter\n");
    // Closing writes out the buffered line, so the start meets the complete file.
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);

    EXPECT_EQ(processErrorOf([&] { launch({script.fileName(), {}, std::nullopt, std::nullopt}); }), AgentProcessError::Kind::launchFailed);
}

TEST(AgentProcessChannel, WritingAfterTheAgentExitedFailsTheWrite)
{
    StandInAgent agent;
    const Launched launched = launchAgent(agent);
    write(launched.link.channel, MessageFramer::frame(exitNotification()));
    // Without this wait the write could still reach a living agent and succeed.
    ASSERT_TRUE(launched.waitForTermination());
    EXPECT_EQ(processErrorOf([&] { write(launched.link.channel, MessageFramer::frame(firstMessage)); }),
              AgentProcessError::Kind::writeFailed);
}

TEST(AgentProcessChannel, WritingToAClosedStandardInputFailsWithoutSignallingTheHost)
{
    // SIGPIPE's default action would end this test's process.
    const QStringList arguments{QStringLiteral("-c"), QStringLiteral("exec 0<&-; echo closed; exec sleep 30")};
    const Launched launched = launch({QStringLiteral("/bin/sh"), arguments, std::nullopt, std::nullopt});
    EXPECT_EQ(next(launched.link.channel), QByteArray("closed\n"));

    EXPECT_EQ(processErrorOf([&] { write(launched.link.channel, QByteArray(1024 * 1024, 'x')); }), AgentProcessError::Kind::writeFailed);
    // The failure lasts: a small write after the failed large one is refused as well, though the
    // process still runs.
    EXPECT_EQ(processErrorOf([&] { write(launched.link.channel, "later"); }), AgentProcessError::Kind::writeFailed);
    EXPECT_TRUE(launched.link.process->isRunning());

    launched.link.process->kill();
    EXPECT_TRUE(launched.waitForTermination());
}

// An end of file on the pipe would come only after the background sleep, so the stream has to end
// with the agent's exit instead.
TEST(AgentProcessChannel, OutputEndsWithTheAgentThoughAProcessItLeftBehindHoldsIt)
{
    // The background process keeps the agent's standard output open after the agent exited.
    const QStringList arguments{QStringLiteral("-c"), QStringLiteral("sleep 30 & echo $!")};
    const Launched launched = launch({QStringLiteral("/bin/sh"), arguments, std::nullopt, std::nullopt});
    const QByteArray output = readToEnd(launched.link.channel);
    EXPECT_TRUE(launched.waitForTermination());

    const pid_t leftBehind = pid_t(output.trimmed().toInt());
    // toInt gives 0 for text that is no number, and kill with 0 would signal this test's own
    // process group.
    ASSERT_GT(leftBehind, 0) << output.constData();
    // Besides cleaning up, success shows that the process still existed once the output had ended.
    EXPECT_EQ(::kill(leftBehind, SIGKILL), 0);
}

TEST(AgentProcessChannel, WritesCompleteInOrderWhileManyAreUnderWay)
{
    // Small messages all go into the pipe in one pass; large ones fill it and wait for room.
    for (const std::size_t paramsSize : {std::size_t(16), std::size_t(32 * 1024)}) {
        StandInAgent agent;
        agent.setScript({{"echo", true}});
        const Launched launched = launchAgent(agent);
        const std::shared_ptr<FramedDataChannel> framed = FramedDataChannel::create(launched.link.channel);

        constexpr int count = 64;
        // The closure must outlive the coroutine, which reads paramsSize from it; the channel is
        // passed by value and lives in the coroutine's frame. QCoro tasks start when called, so
        // all 64 writes are under way before the first is awaited.
        auto sendAll = [paramsSize](std::shared_ptr<DataChannel> channel) -> QCoro::Task<void> {
            std::vector<QCoro::Task<void>> writes;
            for (int id = 1; id <= count; ++id) {
                const nlohmann::json request = {{"jsonrpc", "2.0"}, {"id", id}, {"method", "echo"}, {"params", std::string(paramsSize, 'p')}};
                writes.push_back(channel->write(QByteArray::fromStdString(request.dump())));
            }
            for (QCoro::Task<void> &write : writes)
                co_await std::move(write);
        };
        // No reply is taken before all writes are complete, about 2 MiB in the large case. The
        // channel must therefore keep reading meanwhile, or both sides could block on full pipes.
        TestSupport::await(sendAll(framed));
        for (int id = 1; id <= count; ++id) {
            const std::optional<QByteArray> reply = next(framed);
            ASSERT_TRUE(reply);
            const nlohmann::json answer = nlohmann::json::parse(reply->toStdString());
            // Ids from 1 to 64 in sequence prove the order, and the size below proves that no
            // message was cut.
            EXPECT_EQ(answer["id"], id);
            EXPECT_EQ(answer["result"].get_ref<const std::string &>().size(), paramsSize);
        }
        write(framed, exitNotification());
        EXPECT_TRUE(launched.waitForTermination());
    }
}

TEST(AgentProcessChannel, TellsHowTheAgentEnded)
{
    const struct
    {
        const char *name;
        StandInAgent::Json script;
        std::function<void(const AgentProcessChannel &)> end;
        // Holds the exit code or signal number, then whether a signal ended the process: {7,
        // false} against {SIGTERM, true}. By the language server protocol, an exit without a prior
        // shutdown request gives code 1.
        ProcessExit exit;
    } cases[] = {
        {"exits with its code", {{"methods", {{"ferrowin/logout", {{"exitCode", 7}}}}}}, [](const AgentProcessChannel &link) {
             write(link.channel, MessageFramer::frame(R"({"jsonrpc":"2.0","id":1,"method":"ferrowin/logout","params":{}})"));
         }, ProcessExit{7, false}},
        {"exit before shutdown", StandInAgent::Json::object(), [](const AgentProcessChannel &link) {
             write(link.channel, MessageFramer::frame(exitNotification()));
         }, ProcessExit{1, false}},
        {"terminated", StandInAgent::Json::object(), [](const AgentProcessChannel &link) { link.process->terminate(); }, ProcessExit{SIGTERM, true}},
        {"killed", StandInAgent::Json::object(), [](const AgentProcessChannel &link) { link.process->kill(); }, ProcessExit{SIGKILL, true}},
    };
    for (const auto &[name, script, end, exit] : cases) {
        StandInAgent agent;
        agent.setScript(script);
        const Launched launched = launchAgent(agent);
        // Two waiters before the end, one after it.
        QCoro::Task<ProcessExit> first = launched.link.process->exited();
        QCoro::Task<ProcessExit> second = launched.link.process->exited();
        end(launched.link);
        EXPECT_EQ(TestSupport::await(std::move(first)), exit) << name;
        EXPECT_EQ(TestSupport::await(std::move(second)), exit) << name;
        // The result is kept, so asking after the end answers too.
        EXPECT_EQ(TestSupport::await(launched.link.process->exited()), exit) << name;
    }
}

TEST(AgentProcessChannel, ReleasingTheLastHolderEndsTheWaitForTheAgentsExit)
{
    StandInAgent agent;
    Launched launched = launchAgent(agent);
    QCoro::Task<ProcessExit> exited = launched.link.process->exited();
    // The waiting task does not count as a holder: the agent is killed, and the wait still
    // finishes with that signal.
    launched.link = {};
    EXPECT_EQ(TestSupport::await(std::move(exited)), (ProcessExit{SIGKILL, true}));
}

TEST(AgentProcessChannel, ReleasingTheLastHolderStopsTheAgent)
{
    StandInAgent agent;
    Launched launched = launchAgent(agent);
    // The id is read first, because the process object is gone after the release.
    const qint64 pid = launched.link.process->processId();
    ASSERT_TRUE(processExists(pid));
    launched.link = {};
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !processExists(pid); }));
    EXPECT_EQ(*launched.terminations, 0) << "a released agent is stopped, not reported as terminated";
}
