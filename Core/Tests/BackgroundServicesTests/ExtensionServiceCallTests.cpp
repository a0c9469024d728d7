/*
 * Drives the extension service through its client and checks both what a call answers and what it
 * leaves behind. Each test builds its own RunningServices, whose server holds the canned sign-in
 * replies and whose agent answers with the canned results passed in and records the messages it
 * receives. Canned replies have to be in place before the call that needs them. Effects outside
 * the answer, such as the login flag, the shared settings, the log files and some agent messages,
 * are polled with waitUntil or waitForReceived, since they may come after the answer.
 */
#include "RunningServices.h"

#include <Keychain/AccountKeychain.h>
#include <Logger/ProductConfiguration.h>
#include <Preferences/UserDefaultPreferenceKeys.h>
#include <XPCShared/ExtensionServiceRequests.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <Support/NamedRow.h>

namespace {

using namespace TestSupport;
using Json = RunningServices::Json;

// Follows one session through its life, so the order matters: the stored session feeds
// loginFromLocal(), the sign-in lets getAccount() answer, and the logout has to empty the store
// for the last call to find nothing.
TEST(ExtensionServiceCalls, AStoredSessionSignsInFromLocalIsShownWithoutTokensAndSignsOut)
{
    RunningServices services;
    serveLastSignedInAccount(services.server);
    EXPECT_TRUE(await(services.client->setAccount(storedSession(), false)));

    const XPCExtensionService::LoginResult signedIn = await(services.client->loginFromLocal());
    EXPECT_TRUE(signedIn.success);
    EXPECT_EQ(signedIn.message, std::nullopt);
    EXPECT_TRUE(waitUntil(isLogin));
    const std::vector<Json> handed = services.agent.receivedMessages("ferrowin/authentication");
    // Asserted rather than expected, because front() on an empty vector is undefined. The count
    // also shows that the session was handed to the agent a single time.
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed.front()["params"].value("token", std::string()), "at-secret");

    // The session as the sign-in left it, with the account the server named.
    const Json account = Json::parse(await(services.client->getAccount()).toStdString());
    EXPECT_EQ(account.value("userId", std::string()), "u1");
    EXPECT_EQ(account.value("domain", std::string()), "acme.example");
    // The agent was given at-secret, but the client must not see it or the refresh token: the keys
    // have to be absent, not merely empty.
    EXPECT_FALSE(account.contains("accessToken"));
    EXPECT_FALSE(account.contains("refreshToken"));

    EXPECT_TRUE(await(services.client->logout()));
    EXPECT_TRUE(waitUntil([] { return !isLogin(); }));
    EXPECT_EQ(services.agent.receivedMessages("ferrowin/logout").size(), 1u);
    // Qt compares a null and an empty QString as equal, so either one passes here.
    EXPECT_EQ(await(services.client->getAccount()), QString());
    // Nothing to restore is no failure to show.
    const XPCExtensionService::LoginResult nothingStored = await(services.client->loginFromLocal());
    EXPECT_FALSE(nothingStored.success);
    EXPECT_EQ(nothingStored.message, std::nullopt);
}

TEST(ExtensionServiceCalls, SignInRunsTheBrowserLinkFlowAgainstTheSignInServer)
{
    RunningServices services;
    // The three replies follow the flow: a state with the address to open, then the token, then
    // the account. They are registered first because login() sets the flow going.
    services.server.on("POST", QStringLiteral("/plugin/auth/state"),
                       CannedReply::json(Json{{"code", 0}, {"msg", "ok"}, {"data", {{"state", "st-1"}, {"authUrl", "https://sso.example.com/login?s=1"}}}}.dump().c_str()));
    services.server.on("GET", QStringLiteral("/plugin/auth/token"),
                       CannedReply::json(Json{{"code", 0}, {"msg", "ok"}, {"data", {{"accessToken", "at-1"}, {"domain", "acme.example"}}}}.dump().c_str()));
    services.server.on("GET", QStringLiteral("/plugin/login/account"),
                       CannedReply::json(Json{{"code", 0}, {"msg", "ok"}, {"data", {{"uid", "u1"}, {"nickname", "nick"}, {"enterpriseUserName", "ent-login"}}}}.dump().c_str()));

    const XPCExtensionService::LoginResult started = await(services.client->login());
    EXPECT_TRUE(started.success);
    EXPECT_EQ(started.message, std::nullopt);
    // The success above says just that the flow has started. The sign-in itself ends later, which
    // is why this wait has a limit of its own, 20 s.
    ASSERT_TRUE(waitUntil(isLogin, std::chrono::seconds(20)));
    // The account is waited for separately from the login flag, because Json::parse throws on an
    // empty string.
    ASSERT_TRUE(waitUntil([&] { return !await(services.client->getAccount()).isEmpty(); }));
    const Json account = Json::parse(await(services.client->getAccount()).toStdString());
    // The account reply carries both names, and userName has to come from enterpriseUserName
    // (ent-login), not from nickname (nick).
    EXPECT_EQ(account.value("userName", std::string()), "ent-login");
    EXPECT_FALSE(account.contains("accessToken"));
}

// A bus-activated service's standard error ends up in the user's journal: a local reader who
// found the sign-in state there could finish the sign-in.
TEST(ExtensionServiceCalls, ABrowserSignInLeavesNeitherStateNorTokenInStandardErrorOrTheLog)
{
    QTemporaryDir scratch;
    const QString errorFile = scratch.filePath(QStringLiteral("stderr"));
    // The service's standard error goes to this file, so scratch is declared first: it is then
    // destroyed after services, and the folder lasts as long as the service writes.
    RunningServices services(QStringLiteral("external-link-v2"), Json::object(), errorFile);
    // The state is planted three times: as a field of its own, in the query of authUrl and in its
    // fragment. Writing out the address would therefore give it away just as writing out the field
    // would.
    services.server.on("POST", QStringLiteral("/plugin/auth/state"),
                       CannedReply::json(Json{{"code", 0},
                                              {"msg", "ok"},
                                              {"data", {{"state", "st-hidden-4711"}, {"authUrl", "https://sso.example.com/authorize?state=st-hidden-4711#st-hidden-4711"}}}}
                                             .dump()
                                             .c_str()));
    services.server.on("GET", QStringLiteral("/plugin/auth/token"),
                       CannedReply::json(Json{{"code", 0}, {"msg", "ok"}, {"data", {{"accessToken", "at-hidden-4711"}, {"domain", "acme.example"}}}}.dump().c_str()));
    services.server.on("GET", QStringLiteral("/plugin/login/account"),
                       CannedReply::json(Json{{"code", 0}, {"msg", "ok"}, {"data", {{"uid", "u1"}, {"nickname", "nick"}}}}.dump().c_str()));

    EXPECT_TRUE(await(services.client->login()).success);
    ASSERT_TRUE(waitUntil(isLogin, std::chrono::seconds(20)));

    // Read after the sign-in has completed, so that output from the state and token steps is
    // already included.
    QFile standardError(errorFile);
    ASSERT_TRUE(standardError.open(QIODevice::ReadOnly));
    QByteArray written = standardError.readAll();
    // The log files are added to the same buffer as standard error, so the two searches below
    // cover both outputs.
    for (const QFileInfo &logFile : QDir(FileLoggingLocation::path()).entryInfoList(QDir::Files)) {
        QFile log(logFile.filePath());
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        written += log.readAll();
    }
    EXPECT_FALSE(written.contains("st-hidden-4711")) << written.toStdString();
    EXPECT_FALSE(written.contains("at-hidden-4711")) << written.toStdString();
}

// The window shows the reply's message as it is: the user reads the cause in the window's
// language, the developer the detail in the log.
TEST(ExtensionServiceCalls, SignInWithoutAConfiguredEndpointNamesThatCauseInChinese)
{
    // The braces matter: with parentheses, services(QString()) would declare a function instead of
    // an object. The null string leaves the service without an endpoint.
    RunningServices services{QString()};
    const XPCExtensionService::LoginResult result = await(services.client->login());
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.message, QStringLiteral("登录失败：未配置登录地址"));
    // Every try lists and reads the files again, because the line may reach the log after the
    // reply reached the client. A file that cannot be opened is passed over until the next try.
    EXPECT_TRUE(waitUntil([] {
        for (const QFileInfo &logFile : QDir(FileLoggingLocation::path()).entryInfoList(QDir::Files)) {
            QFile log(logFile.filePath());
            if (log.open(QIODevice::ReadOnly) && log.readAll().contains("Sign-in refused: no sign-in endpoint is configured"))
                return true;
        }
        return false;
    }));
}

TEST(ExtensionServiceCalls, TheDeviceCodePairSignsTheUserInAsTheAgentReports)
{
    // The agent has a canned result for both halves of the pair: the first gives the codes, the
    // second the token and the user name.
    RunningServices services(QStringLiteral("custom-hostname"),
                             Json{{"methods",
                                   {{"ferrowin/oauth-device-code",
                                     {{"result", {{"deviceCode", "dc-1"}, {"userCode", "UC-1"}, {"verificationUri", "https://example.com/device"},
                                                  {"expiresAt", 1700000000000}, {"intervalMs", 500}}}}},
                                    {"ferrowin/oauth-device-token", {{"result", {{"accessToken", "at-9"}, {"username", "grace"}}}}}}}});
    const XPCExtensionService::DeviceCode code = await(services.client->getDeviceCode());
    EXPECT_EQ(code.deviceCode, QStringLiteral("dc-1"));
    EXPECT_EQ(code.userCode, QStringLiteral("UC-1"));
    EXPECT_EQ(code.verificationUri, QStringLiteral("https://example.com/device"));
    // This value needs more than 32 bits, so narrowing it anywhere between the agent and the
    // client would fail the test.
    EXPECT_EQ(code.expiresAt, 1700000000000);
    EXPECT_EQ(code.intervalMs, 500);

    // Passes the first answer back as it came, so the comparison of the agent's parameters below
    // shows that the four values survive the round trip.
    const XPCExtensionService::AuthToken token = await(services.client->getAuthTokenWithDeviceCode(code.deviceCode, code.userCode, code.expiresAt, code.intervalMs));
    EXPECT_EQ(token.userName, QStringLiteral("grace"));
    EXPECT_EQ(token.token, QStringLiteral("at-9"));
    const std::vector<Json> asked = services.agent.receivedMessages("ferrowin/oauth-device-token");
    ASSERT_EQ(asked.size(), 1u);
    // Both sides are nlohmann::json, which keeps object keys sorted, so the order in which the
    // service wrote the parameters does not count.
    EXPECT_EQ(nlohmann::json(asked.front()["params"]),
              (nlohmann::json{{"deviceCode", "dc-1"}, {"userCode", "UC-1"}, {"expiresAt", 1700000000000}, {"intervalMs", 500}}));
    // The token answer is not the end of the sign-in: the login flag and the stored user name have
    // to follow, and one condition waits until both hold.
    EXPECT_TRUE(waitUntil([] { return isLogin() && sharedUserDefaults()->value(&UserDefaultPreferenceKeys::userName) == QStringLiteral("grace"); }));
}

struct UpdateCheckCase
{
    const char *name;
    bool newerVersion;
};

using TestSupport::PrintTo;

class UpdateCheck : public testing::TestWithParam<UpdateCheckCase>
{
};

// The check is the update manager's, which asks the agent to report its failures and, when the
// agent knows of nothing newer, shows the up-to-date window in the service; the call answers at
// once and the service goes on serving.
TEST_P(UpdateCheck, GoesThroughTheUpdateManager)
{
    // The outer result is the agent's canned answer and the inner one a field within it: true for
    // the NewerVersion row, false for UpToDate.
    RunningServices services(QStringLiteral("external-link-v2"),
                             Json{{"methods", {{"ferrowin/check_update", {{"result", {{"result", GetParam().newerVersion}}}}}}}});
    await(services.client->checkUpdate());
    // checkUpdate() may answer before the agent has been asked, so the message is awaited before
    // the messages are counted.
    ASSERT_TRUE(services.agent.waitForReceived("ferrowin/check_update"));
    const std::vector<Json> asked = services.agent.receivedMessages("ferrowin/check_update");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(nlohmann::json(asked.front()["params"]), (nlohmann::json{{"rejectOnError", true}}));
    EXPECT_EQ(await(services.client->getXPCServiceVersion()).version, QStringLiteral("9.8.7"));
}

INSTANTIATE_TEST_SUITE_P(ExtensionServiceCalls, UpdateCheck,
                         testing::Values(UpdateCheckCase{"NewerVersion", true}, UpdateCheckCase{"UpToDate", false}),
                         TestSupport::RowName());

TEST(ExtensionServiceCalls, VersionToggleAndTypedRequests)
{
    RunningServices services;
    const XPCExtensionService::ServiceVersion version = await(services.client->getXPCServiceVersion());
    EXPECT_EQ(version.version, QStringLiteral("9.8.7"));
    EXPECT_EQ(version.build, QStringLiteral("42"));

    // The call flips the setting rather than setting it, so the starting value is read first and
    // the test works from either one.
    const bool before = sharedUserDefaults()->value(&UserDefaultPreferenceKeys::realtimeSuggestionToggle);
    await(services.client->toggleRealtimeSuggestion());
    EXPECT_TRUE(waitUntil([&] { return sharedUserDefaults()->value(&UserDefaultPreferenceKeys::realtimeSuggestionToggle) != before; }));

    await(services.client->send(ExtensionServiceRequests::OpenExtensionManager{}));
    EXPECT_TRUE(await(services.client->send(ExtensionServiceRequests::GetExtensionSuggestionServices{})).isEmpty());
}

EditorContent smallSwiftFile()
{
    EditorContent content;
    content.lines = {QStringLiteral("func f() {\n"), QStringLiteral("    let \n"), QStringLiteral("}\n")};
    content.content = content.lines.join(QString());
    content.uti = QStringLiteral("public.swift-source");
    content.cursorPosition = Position{1, 8};
    content.tabSize = 4;
    content.indentSize = 4;
    return content;
}

TEST(ExtensionServiceCalls, ASuggestionIsInsertedAtTheCursorAndItsFateToldToTheAgent)
{
    // The completion's range starts and ends at 1:8, the cursor of smallSwiftFile(), so it
    // replaces nothing and is a pure insertion.
    RunningServices services(QStringLiteral("external-link-v2"),
                             Json{{"methods",
                                   {{"ferrowin/stream-completions",
                                     {{"result", {{"prompt", ""}, {"launguageId", "swift"},
                                                  {"completions", {{{"insertText", "value = 1"}, {"id", "c-1"},
                                                                    {"range", {{"start", {{"line", 1}, {"character", 8}}}, {"end", {{"line", 1}, {"character", 8}}}}}}}}}}}}}}});
    const EditorContent content = smallSwiftFile();
    const std::optional<UpdatedContent> updated = await(services.client->getSuggestedCode(content));
    ASSERT_TRUE(updated);
    EXPECT_EQ(updated->content, QStringLiteral("func f() {\n    let value = 1\n}\n"));
    EXPECT_EQ(updated->modifications, (QList<Modification>{Modification::deleted(1, 1), Modification::inserted(1, {QStringLiteral("    let value = 1\n")})}));
    ASSERT_TRUE(updated->newSelection);
    // The cursor lands behind the inserted text: column 8 plus the 9 characters of "value = 1" is
    // 17.
    EXPECT_EQ(updated->newSelection->start, (Position{1, 17}));
    const std::vector<Json> opened = services.agent.receivedMessages("textDocument/didOpen");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened.front()["params"]["textDocument"].value("text", std::string()), content.content.toStdString());

    // Accepting answers with no content to apply; its effect is the notification to the agent,
    // awaited next.
    EXPECT_EQ(await(services.client->getSuggestionAcceptedCode(content)), std::nullopt);
    EXPECT_TRUE(services.agent.waitForReceived("ferrowin-notify/accept-completion"));

    // The realtime call answers the same way, and the agent hears of the document only once.
    EXPECT_EQ(await(services.client->getRealtimeSuggestedCode(content)), updated);
    EXPECT_EQ(services.agent.receivedMessages("textDocument/didOpen").size(), 1u);
}

TEST(ExtensionServiceCalls, ContentWithoutSuggestionsAnswersNone)
{
    RunningServices services(QStringLiteral("external-link-v2"),
                             Json{{"methods", {{"ferrowin/stream-completions", {{"result", {{"prompt", ""}, {"launguageId", "swift"}, {"completions", Json::array()}}}}}}}});
    // An empty completion list has to give no value at all, not the unchanged content.
    EXPECT_EQ(await(services.client->getSuggestedCode(smallSwiftFile())), std::nullopt);
}

TEST(ExtensionServiceCalls, EditorCallsWithoutACounterpartAnswerThatTheyAreNotAvailable)
{
    RunningServices services;
    const EditorContent content = smallSwiftFile();
    // Pairs the method name expected in the error text with the failure of the client call. The
    // two names differ: openChat() is reported as openChatWithEditorContent.
    const std::vector<std::pair<const char *, std::string>> calls{
        {"getNextSuggestedCodeWithEditorContent", failureOf(services.client->getNextSuggestedCode(content))},
        {"getPreviousSuggestedCodeWithEditorContent", failureOf(services.client->getPreviousSuggestedCode(content))},
        {"getPromptToCodeAcceptedCodeWithEditorContent", failureOf(services.client->getPromptToCodeAcceptedCode(content))},
        {"openChatWithEditorContent", failureOf(services.client->openChat(content))},
        {"promptToCodeWithEditorContent", failureOf(services.client->promptToCode(content))},
        {"customCommandWithId", failureOf(services.client->customCommand(QStringLiteral("c"), content))},
    };
    // Checks the D-Bus error name as well as the text, so an unrelated failure, such as a timeout,
    // does not pass as "not available".
    for (const auto &[method, failure] : calls) {
        EXPECT_NE(failure.find("org.freedesktop.DBus.Error.NotSupported"), std::string::npos) << failure;
        EXPECT_NE(failure.find(std::string(method) + " is not available on this platform."), std::string::npos) << failure;
    }
}

} // namespace
