#include "AgentConnectionFixture.h"

#include <Platform/UrlOpener.h>
#include <Support/RecordingUrlOpener.h>
#include <Support/NamedRow.h>

#include <QList>
#include <QStringList>

namespace {

Json notification(const char *method, Json params)
{
    return Json{{"method", method}, {"params", std::move(params)}};
}

// Leaves the "params" key out altogether, which the connection may treat differently from a
// message that carries one.
Json notification(const char *method)
{
    return Json{{"method", method}};
}

Json newVersion(const char *version, const char *distUrl)
{
    return notification("ferrowin/new-version", {{"version", version}, {"distUrl", distUrl}});
}

// The events the connection yielded, read after it was released (which ends the stream).
std::vector<ConnectionEvent> drain(std::shared_ptr<AsyncStream<ConnectionEvent>> events)
{
    std::vector<ConnectionEvent> drained;
    while (std::optional<ConnectionEvent> event = TestSupport::await(nextOf(events)))
        drained.push_back(std::move(*event));
    return drained;
}

// Adds to the agent fixture a single run from launch to marker, with standard output captured, and
// access to the events yielded meanwhile.
class AgentNotifications : public AgentConnectionFixture
{
protected:
    // Starts the agent, which sends the messages and then the marker; returns what the
    // connection wrote to standard output until it had handled the marker.
    std::string runUntilMarker(Json messages, const std::function<void()> &beforeHandling = {})
    {
        // Begins before the agent starts and ends after the marker, so it covers the handling of
        // every message sent. The check in between is an EXPECT, which does not leave the
        // function, so the capture is also ended when the marker never arrives.
        testing::internal::CaptureStdout();
        startAgent(sendingWhenInitialized(std::move(messages)));
        // The one moment when the connection exists but the agent has not yet been told to send: a
        // callback or event stream set up here misses nothing.
        if (beforeHandling)
            beforeHandling();
        sendInitialized();
        EXPECT_TRUE(waitForMarker());
        return testing::internal::GetCapturedStdout();
    }

    // The events yielded while the test ran; the connection is released.
    std::vector<ConnectionEvent> releaseAndDrain()
    {
        // Gives up the fixture's reference first, because the drain loop runs until the stream
        // ends. Tests must not use the connection afterwards.
        connection.reset();
        return drain(events);
    }

    // Null until a test stores takeEventSequence() here, which it must do before
    // releaseAndDrain().
    std::shared_ptr<AsyncStream<ConnectionEvent>> events;
};

} // namespace

TEST_F(AgentNotifications, NewVersionStoresTheAnnouncementAndCallsTheUpdateCallback)
{
    QList<QStringList> calls;
    runUntilMarker({newVersion("2.4.1", "https://downloads.example.com/navello-2.4.1.dmg")}, [&] {
        connection->setUpdateCallback([&](const QString &version, const QString &distUrl) { calls.append({version, distUrl}); });
    });

    EXPECT_EQ(connection->version(), "2.4.1");
    EXPECT_EQ(connection->distUrl(), "https://downloads.example.com/navello-2.4.1.dmg");
    EXPECT_EQ(calls, (QList<QStringList>{{"2.4.1", "https://downloads.example.com/navello-2.4.1.dmg"}}));
    // Exactly one line, so the announcement is neither lost nor logged twice.
    EXPECT_EQ(log->messagesContaining("ferrowin/new-version:2.4.1, https://downloads.example.com/navello-2.4.1.dmg").size(), 1);
}

TEST_F(AgentNotifications, NewVersionWithoutDistUrlChangesNothing)
{
    int calls = 0;
    // The complete first announcement gives the connection known values; the second lacks distUrl
    // and is refused as a whole, so even its valid version "2.0.0" is not stored.
    const std::string printed = runUntilMarker(
        {newVersion("1.0.0", "https://example.com/1.dmg"), notification("ferrowin/new-version", {{"version", "2.0.0"}})},
        [&] { connection->setUpdateCallback([&](const QString &, const QString &) { ++calls; }); });

    EXPECT_EQ(connection->version(), "1.0.0");
    EXPECT_EQ(connection->distUrl(), "https://example.com/1.dmg");
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(log->messagesContaining("ferrowin/new-version:2.0.0").isEmpty());
    // The refusal is reported on standard output, not in the log; the expected text has to match
    // the printed spelling exactly.
    EXPECT_THAT(printed, testing::HasSubstr("failed to handleOxNotifucation: "));
    EXPECT_THAT(printed, testing::HasSubstr("unrecognizedMethod:ferrowin/new-version\n"));
}

TEST_F(AgentNotifications, NewVersionWithoutUpdateCallbackStoresTheTexts)
{
    // No callback is installed, so this covers storing the values on its own.
    runUntilMarker({newVersion("3.0.0", "https://example.com/3.dmg")});
    EXPECT_EQ(connection->version(), "3.0.0");
    EXPECT_EQ(connection->distUrl(), "https://example.com/3.dmg");
}

struct ServerLogCase
{
    const char *name;
    Json params;
    const char *line;
};

using TestSupport::PrintTo;

// Uses WithParamInterface because AgentNotifications already derives from testing::Test;
// TestWithParam would bring in a second Test base.
class ServerLog : public AgentNotifications, public testing::WithParamInterface<ServerLogCase>
{
};

TEST_P(ServerLog, LogsTheParamsAsCompactJson)
{
    runUntilMarker({notification("ferrowin/server-log", GetParam().params)});
    // One line for the case and one for the marker, which is itself a server-log notification.
    EXPECT_EQ(log->messagesContaining(QStringLiteral("[ServerLog]:")).size(), 2);
    EXPECT_EQ(log->messagesContaining(QString::fromUtf8(GetParam().line)).size(), 1);
}

// Text is logged as JSON, so it keeps its quotes and escapes. Credentials are masked by key, at
// the top level and inside nested objects, whatever the case and with or without an underscore:
// "Access_Token" and "REFRESHTOKEN" both lose their values, while "event" keeps its own.
// "Access_Token" comes first because keys are sorted and capitals sort before small letters.
INSTANTIATE_TEST_SUITE_P(Values, ServerLog,
                         testing::Values(ServerLogCase{"TextKeepsItsQuotes", "agent \"ready\"", R"(message: [ServerLog]:"agent \"ready\"")"},
                                         ServerLogCase{"Object", Json{{"level", "warn"}}, R"(message: [ServerLog]:{"level":"warn"})"},
                                         ServerLogCase{"Number", 42, "message: [ServerLog]:42"},
                                         ServerLogCase{"CredentialsMasked",
                                                       Json{{"event", "signed in"}, {"Access_Token", "secret-a"}, {"session", {{"REFRESHTOKEN", "secret-r"}}}},
                                                       R"(message: [ServerLog]:{"Access_Token":"******","event":"signed in","session":{"REFRESHTOKEN":"******"}})"}),
                         TestSupport::RowName());

TEST_F(AgentNotifications, ServerLogWithoutParamsIsReportedOnStandardOutputOnly)
{
    // The marker is still handled after the refused message, so one bad notification does not hold
    // up the ones behind it.
    const std::string printed = runUntilMarker({notification("ferrowin/server-log")});
    EXPECT_EQ(log->messagesContaining(QStringLiteral("[ServerLog]:")).size(), 1); // the marker's
    EXPECT_THAT(printed, testing::StartsWith("failed to handleOxNotifucation: "));
    EXPECT_THAT(printed, testing::HasSubstr("\nunrecognizedMethod:ferrowin/server-log\n"));
}

TEST_F(AgentNotifications, UpdateCheckFailedWritesADebugLine)
{
    runUntilMarker({notification("ferrowin-error/update-check-failed", {{"reason", "offline"}})});
    const QList<TestSupport::CapturedLogEntry> entries = log->entries();
    // Searches among all entries, since the connection logs other lines as well. Matching the end
    // of the message also shows that the reason "offline" is not appended.
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [](const TestSupport::CapturedLogEntry &entry) {
        return entry.type == Platform::OsLogType::Debug && entry.message.endsWith(QStringLiteral("message: update-check-failed"));
    }));
}

TEST_F(AgentNotifications, AnUnknownOwnMethodIsTakenSilently)
{
    // Three unknown methods with different prefixes and with object, absent and array params; none
    // may print, log or yield an event.
    const std::string printed = runUntilMarker(
        {notification("ferrowin/some-future-notice", {{"a", 1}}), notification("ferrowin-notify/echo"), notification("vendor/other", Json::array())},
        [this] { events = connection->takeEventSequence(); });

    EXPECT_EQ(printed, "");
    const QList<TestSupport::CapturedLogEntry> entries = log->entries();
    // Sending "initialized" writes a log line of its own, which is left out of the count.
    EXPECT_EQ(std::count_if(entries.begin(), entries.end(),
                            [](const TestSupport::CapturedLogEntry &entry) { return !entry.message.contains(QStringLiteral("LSP sendNotification: initialized")); }),
              1); // the marker's line
    EXPECT_TRUE(releaseAndDrain().empty());
}

TEST_F(AgentNotifications, StandardNotificationsBecomeEventsForTheConsumer)
{
    // Five messages but four events: "$/progress" without params cannot be relayed and is reported
    // on standard output, while "telemetry/event" without params is passed on with null. The
    // "$/cancelRequest" after the failure still arrives.
    const std::string printed = runUntilMarker(
        {notification("window/logMessage", {{"type", 3}, {"message", "indexing done"}}),
         notification("window/showMessage", {{"type", 1}, {"message", "shown, not logged"}}),
         notification("telemetry/event"),
         notification("$/progress"),
         notification("$/cancelRequest", {{"id", "7"}})},
        [this] { events = connection->takeEventSequence(); });

    EXPECT_EQ(log->messagesContaining(QStringLiteral("message: indexing done")).size(), 1);
    // Only window/logMessage is copied to the log; window/showMessage reaches the consumer alone.
    EXPECT_TRUE(log->messagesContaining(QStringLiteral("shown, not logged")).isEmpty());
    EXPECT_THAT(printed, testing::StartsWith("failed to relay notification: "));

    const std::vector<ConnectionEvent> yielded = releaseAndDrain();
    std::vector<std::pair<ServerNotification::Kind, nlohmann::json>> notifications;
    for (const ConnectionEvent &event : yielded) {
        // std::get throws if the event holds another alternative, so an unexpected kind of event
        // fails the test here.
        const auto &standard = std::get<ServerNotification>(event.value);
        notifications.emplace_back(standard.kind, standard.params);
    }
    using Kind = ServerNotification::Kind;
    // Compared as a list, so the events must also keep the order in which the agent sent them.
    EXPECT_EQ(notifications, (std::vector<std::pair<Kind, nlohmann::json>>{
                                 {Kind::logMessage, {{"type", 3}, {"message", "indexing done"}}},
                                 {Kind::showMessage, {{"type", 1}, {"message", "shown, not logged"}}},
                                 {Kind::telemetryEvent, nullptr},
                                 {Kind::cancelRequest, {{"id", "7"}}},
                             }));
}

TEST_F(AgentNotifications, WithoutAConsumerStandardNotificationsAreHandledButNotKept)
{
    runUntilMarker({notification("window/logMessage", {{"type", 3}, {"message", "kept in the log only"}})});
    EXPECT_EQ(log->messagesContaining(QStringLiteral("message: kept in the log only")).size(), 1);
    // Taken only after the message was handled: events from before that are not stored up for a
    // consumer that comes late.
    events = connection->takeEventSequence();
    EXPECT_TRUE(releaseAndDrain().empty());
}

namespace {

using TestSupport::RecordingUrlOpener;

struct OpenUrlCase
{
    const char *name;
    const char *url;
    bool handlerSucceeds;
    bool handed;
    const char *errorLine; // empty: nothing logged
};

using TestSupport::PrintTo;

// Puts a recording opener in place of the shared one, so no test opens a real browser. Each case
// gets a new fixture and so starts with an empty record.
class OpenUrl : public AgentNotifications, public testing::WithParamInterface<OpenUrlCase>
{
protected:
    void SetUp() override { Platform::UrlOpener::setShared(opener); }
    // The shared opener outlives a single test, so this one is taken out again and later tests do
    // not record into it.
    void TearDown() override { Platform::UrlOpener::setShared(nullptr); }

    std::shared_ptr<RecordingUrlOpener> opener = std::make_shared<RecordingUrlOpener>();
};

} // namespace

TEST_P(OpenUrl, OpensOnlyWebAddresses)
{
    const OpenUrlCase &example = GetParam();
    // Has to be set before the run, because the address is handled inside runUntilMarker().
    opener->succeed = example.handlerSucceeds;
    const std::string printed = runUntilMarker({notification("ferrowin/open-url", {{"url", example.url}})});

    // Compares the whole list: an accepted address is handed over once and unchanged, a refused
    // one not at all.
    EXPECT_EQ(opener->handed, example.handed ? QList<QUrl>{QUrl(QString::fromUtf8(example.url))} : QList<QUrl>{});
    const QString errorLine = QString::fromUtf8(example.errorLine);
    const QList<TestSupport::CapturedLogEntry> entries = log->entries();
    const auto errors = std::count_if(entries.begin(), entries.end(), [](const TestSupport::CapturedLogEntry &entry) {
        return entry.type == Platform::OsLogType::Error;
    });
    // Counts every entry of type Error, so a case with an empty errorLine also fails on an error
    // with some other text.
    EXPECT_EQ(errors, errorLine.isEmpty() ? 0 : 1);
    if (!errorLine.isEmpty()) {
        EXPECT_EQ(log->messagesContaining(errorLine).size(), 1);
    }
    // The address may carry a sign-in code in its path or query: only scheme and host are logged.
    EXPECT_TRUE(log->messagesContaining(QStringLiteral("WXYZ")).isEmpty());
    EXPECT_EQ(printed, "");
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, OpenUrl,
    testing::Values(OpenUrlCase{"Https", "https://sso.example.com/login/device?code=ABCD", true, true, ""},
                    OpenUrlCase{"Http", "http://127.0.0.1:8123/callback", true, true, ""},
                    OpenUrlCase{"HandlerFails", "https://sso.example.com:8443/device?code=WXYZ-1234", false, true,
                                " NSWorkspace.shared.open [https://sso.example.com] failed"},
                    OpenUrlCase{"File", "file:///etc/passwd", true, false, "not http or https (scheme \"file\")"},
                    OpenUrlCase{"OtherScheme", "ssh://example.com", true, false, "not http or https (scheme \"ssh\")"},
                    OpenUrlCase{"Empty", "", true, false, ""},
                    OpenUrlCase{"NotAnAddress", "http://exa mple.com/", true, false, ""}),
    TestSupport::RowName());
