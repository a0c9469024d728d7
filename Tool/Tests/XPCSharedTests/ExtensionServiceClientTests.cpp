/*
 * Drives XPCExtensionService against a fake bridge and a fake service and checks what is sent, how
 * replies and errors are read, and when the bridge is asked. A test scripts the answers by method
 * name, awaits a call on the fixture's client and then looks at what the fakes recorded. The first
 * call gets the service's endpoint from the bridge; the client then keeps that service until it is
 * lost, so bridgeCalls() tells whether the stored one was used. Failures of the service arrive as
 * XPCExtensionServiceError with the cause inside.
 */
#include "ExtensionServiceFixture.h"

#include <QCoreApplication>

#include <XPCShared/CancellationError.h>
#include <XPCShared/ExtensionServiceRequests.h>
#include <XPCShared/NoDataError.h>
#include <XPCShared/XPCCommunicationBridgeError.h>
#include <XPCShared/XPCConnectionError.h>
#include <XPCShared/XPCReplyError.h>

#include <Support/NamedRow.h>

namespace {

using Json = nlohmann::json;

// The quotes keep an empty text, written as '', apart from a missing one, written as none.
std::string optionalText(const std::optional<QString> &text)
{
    return text ? "'" + text->toStdString() + "'" : "none";
}

// One operation, its result written as text for the comparison.
using Operation = std::function<QCoro::Task<std::string>(std::shared_ptr<XPCExtensionService>)>;

// One row of the mapping test: the fake answers method with reply, operation makes the call
// through the client, and its result has to read as expected.
struct ReplyCase
{
    const char *name;
    // The name on the wire, which can differ from the client's: setAccount() is sent as
    // setAccountWithSession.
    std::string method;
    Json reply;
    Operation operation;
    std::string expected;
    // Rows that leave this out expect a call without arguments. A default Json would be null,
    // which does not equal an empty array.
    Json sentArguments = Json::array();
};

using TestSupport::PrintTo;

// Only the parameter interface is added, because TestWithParam would bring in testing::Test a
// second time beside the fixture's.
class ReplyMapping : public ExtensionServiceTest, public testing::WithParamInterface<ReplyCase>
{
};

TEST_P(ReplyMapping, TheOperationSendsItsCallAndReadsTheReply)
{
    const ReplyCase &replyCase = GetParam();
    service->setScript({{"methods", {{replyCase.method, {{"reply", replyCase.reply}}}}}});
    EXPECT_EQ(TestSupport::await(replyCase.operation(client)), replyCase.expected);
    const auto calls = service->receivedCalls(replyCase.method);
    // Shows that the call was sent once, and guards the access to calls[0].
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0]["arguments"], replyCase.sentArguments);
}

// Like the operations below, this takes the shared pointer by value: the copy in the coroutine's
// frame keeps the client alive while the call is suspended.
QCoro::Task<std::string> account(std::shared_ptr<XPCExtensionService> client)
{
    co_return (co_await client->getAccount()).toStdString();
}

// Joins the fields in a fixed order. Each value in the table row is different, so two swapped
// fields change the text.
QCoro::Task<std::string> deviceCode(std::shared_ptr<XPCExtensionService> client)
{
    const XPCExtensionService::DeviceCode code = co_await client->getDeviceCode();
    co_return code.deviceCode.toStdString() + "|" + code.userCode.toStdString() + "|" + code.verificationUri.toStdString() + "|"
        + std::to_string(code.expiresAt) + "|" + std::to_string(code.intervalMs);
}

QCoro::Task<std::string> authToken(std::shared_ptr<XPCExtensionService> client)
{
    // The expiry does not fit in 32 bits, so a narrowed value would show in the recorded
    // arguments.
    const XPCExtensionService::AuthToken token = co_await client->getAuthTokenWithDeviceCode(QStringLiteral("device"), QStringLiteral("user"), 1700000000000, 5000);
    co_return token.userName.toStdString() + "|" + token.token.toStdString();
}

QCoro::Task<std::string> version(std::shared_ptr<XPCExtensionService> client)
{
    const XPCExtensionService::ServiceVersion version = co_await client->getXPCServiceVersion();
    co_return version.version.toStdString() + "|" + version.build.toStdString();
}

// The reply holds the success, a flag that says whether there is a message, and the message.
// {true, false, "ignored"} gives "true|none", as the flag overrules the text; {true} alone gives
// the same.
QCoro::Task<std::string> loginFromLocal(std::shared_ptr<XPCExtensionService> client)
{
    const XPCExtensionService::LoginResult result = co_await client->loginFromLocal();
    co_return std::string(result.success ? "true" : "false") + "|" + optionalText(result.message);
}

QCoro::Task<std::string> login(std::shared_ptr<XPCExtensionService> client)
{
    const XPCExtensionService::LoginResult result = co_await client->login();
    co_return std::string(result.success ? "true" : "false") + "|" + optionalText(result.message);
}

QCoro::Task<std::string> logout(std::shared_ptr<XPCExtensionService> client)
{
    co_return (co_await client->logout()) ? "true" : "false";
}

QCoro::Task<std::string> permission(std::shared_ptr<XPCExtensionService> client)
{
    co_return (co_await client->getXPCServiceAccessibilityPermission()) ? "true" : "false";
}

QCoro::Task<std::string> setAccount(std::shared_ptr<XPCExtensionService> client)
{
    co_return (co_await client->setAccount(QStringLiteral("{\"userName\":\"ada\"}"), true)) ? "true" : "false";
}

// There is no result to compare: "done" only shows that the call came back without an exception.
// The next two operations do the same.
QCoro::Task<std::string> checkUpdate(std::shared_ptr<XPCExtensionService> client)
{
    co_await client->checkUpdate();
    co_return "done";
}

QCoro::Task<std::string> toggle(std::shared_ptr<XPCExtensionService> client)
{
    co_await client->toggleRealtimeSuggestion();
    co_return "done";
}

QCoro::Task<std::string> notification(std::shared_ptr<XPCExtensionService> client)
{
    co_await client->postNotification(QStringLiteral("Refresh"));
    co_return "done";
}

// Texts missing from a reply are read as empty and are no failure: {"1.2.0"} gives "1.2.0|", and
// an empty reply to the token call gives "|". An empty reply has to be written as Json::array(),
// because {} would make a null value instead of an empty list.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplyMapping,
    testing::Values(ReplyCase{"Account", "getAccountWithReply", {"{\"userName\":\"ada\"}"}, account, "{\"userName\":\"ada\"}"},
                    ReplyCase{"AccountTextMissing", "getAccountWithReply", Json::array(), account, ""},
                    ReplyCase{"DeviceCodeInOrder", "getDeviceCodeWithReply", {"dc", "uc", "https://a.example/device", 1700000000000, 5000}, deviceCode,
                              "dc|uc|https://a.example/device|1700000000000|5000"},
                    ReplyCase{"AuthToken", "getAuthTokenWithDeviceCode", {"ada", "t0ken"}, authToken, "ada|t0ken",
                              {"device", "user", 1700000000000, 5000}},
                    ReplyCase{"AuthTokenTextsMissing", "getAuthTokenWithDeviceCode", Json::array(), authToken, "|",
                              {"device", "user", 1700000000000, 5000}},
                    ReplyCase{"VersionBuildMissing", "getXPCServiceVersionWithReply", {"1.2.0"}, version, "1.2.0|"},
                    ReplyCase{"LocalLoginWithoutMessage", "loginFromLocalWithReply", {true, false, "ignored"}, loginFromLocal, "true|none"},
                    ReplyCase{"LocalLoginMessageMissing", "loginFromLocalWithReply", {true}, loginFromLocal, "true|none"},
                    ReplyCase{"LoginWithEmptyMessage", "loginWithReply", {false, true, ""}, login, "false|''"},
                    ReplyCase{"LoginWithMessage", "loginWithReply", {false, true, "请检查网络"}, login, "false|'请检查网络'"},
                    ReplyCase{"Logout", "logoutWithReply", {true}, logout, "true"},
                    ReplyCase{"Permission", "getXPCServiceAccessibilityPermissionWithReply", {false}, permission, "false"},
                    ReplyCase{"SetAccount", "setAccountWithSession", {true}, setAccount, "true", {"{\"userName\":\"ada\"}", true}},
                    ReplyCase{"CheckUpdate", "checkUpdateWithReply", Json::array(), checkUpdate, "done"},
                    ReplyCase{"ToggleRealtimeSuggestion", "toggleRealtimeSuggestionWithReply", Json::array(), toggle, "done"},
                    ReplyCase{"PostNotification", "postNotificationWithName", Json::array(), notification, "done", {"Refresh"}}),
    TestSupport::RowName());

TEST_F(ExtensionServiceTest, AReplyValueOfAnotherTypeFailsTheCall)
{
    // A text stands where logout() reads a boolean. A value of the wrong type is neither converted
    // nor treated like a missing one.
    service->setScript({{"methods", {{"logoutWithReply", {{"reply", {"yes"}}}}}}});
    expectUnderlying<XPCExtensionServiceError>(failureOf(client->logout()), [](std::exception_ptr underlying) {
        EXPECT_THROW(std::rethrow_exception(underlying), XPCConnectionError);
    });
}

EditorContent smallContent()
{
    return EditorContent{QStringLiteral("let a\n"), {QStringLiteral("let a\n")}, QStringLiteral("public.swift-source"), Position{0, 5}, 5, {}, 4, 4, false,
                         std::nullopt};
}

TEST_F(ExtensionServiceTest, AnEditorCallSendsTheContentAndReadsTheUpdateOrNone)
{
    const UpdatedContent update{QStringLiteral("let a = 1\n"), CursorRange(Position{0, 9}, Position{0, 9}),
                                {Modification::deleted(0, 0), Modification::inserted(0, {QStringLiteral("let a = 1\n")})}};
    // Content and update travel as JSON text inside the argument and reply lists, hence the dump()
    // here and the parse() below. Comparing parsed values keeps the order of the keys out of it.
    service->setScript({{"methods",
                         {{"getSuggestedCodeWithEditorContent", {{"reply", {Json(update).dump()}}}},
                          {"customCommandWithId", {{"reply", {""}}}},
                          {"openChatWithEditorContent", Json::object()}}}});
    EXPECT_EQ(TestSupport::await(client->getSuggestedCode(smallContent())), update);
    EXPECT_EQ(Json::parse(service->receivedCalls("getSuggestedCodeWithEditorContent").at(0)["arguments"][0].get<std::string>()), Json(smallContent()));
    // Neither data nor an error: no update, no failure.
    EXPECT_EQ(TestSupport::await(client->customCommand(QStringLiteral("tidy"), smallContent())), std::nullopt);
    // The command's id comes first here, in the place where getSuggestedCode() sends the content.
    EXPECT_EQ(service->receivedCalls("customCommandWithId").at(0)["arguments"][0], "tidy");
    EXPECT_EQ(TestSupport::await(client->openChat(smallContent())), std::nullopt);
}

TEST_F(ExtensionServiceTest, ATypedRequestWithNeitherDataNorErrorFailsWithNoData)
{
    // Both requests below go out under this one method, so the answers have to be a list that is
    // used in turn: a list with one service first, then a reply without data.
    service->setScript({{"methods",
                         {{"sendWithEndpoint",
                           Json::array({{{"reply", {R"([{"bundleIdentifier": "com.example.a", "name": "A"}])"}}}, {{"reply", {""}}}})}}}});
    const auto services = TestSupport::await(client->send(ExtensionServiceRequests::GetExtensionSuggestionServices()));
    ASSERT_EQ(services.size(), 1);
    EXPECT_EQ(services[0].name, QStringLiteral("A"));
    // The request is named by its first argument. It has no fields, yet its body is still sent as
    // an empty object.
    EXPECT_EQ(service->receivedCalls("sendWithEndpoint").at(0)["arguments"], Json::array({"GetExtensionSuggestionServices", "{}"}));
    // A missing reply means "no update" for an editor call, but a typed request has to return a
    // response, so here it is an error.
    expectUnderlying<XPCExtensionServiceError>(failureOf(client->send(ExtensionServiceRequests::OpenExtensionManager())),
                                               [](std::exception_ptr underlying) { EXPECT_THROW(std::rethrow_exception(underlying), NoDataError); });
}

TEST_F(ExtensionServiceTest, AReplyErrorOfCodeMinus100IsACancellationInAnyDomain)
{
    // The domain changes and the code stays, so the code alone makes the cancellation.
    for (const char *domain : {"NSCocoaErrorDomain", "com.orvanta.navello.ExtensionService", ""}) {
        service->setScript({{"methods", {{"getAccountWithReply", {{"error", {{"domain", domain}, {"code", -100}, {"description", "stopped"}}}}}}}});
        expectUnderlying<XPCExtensionServiceError>(failureOf(client->getAccount()), [&](std::exception_ptr underlying) {
            EXPECT_THROW(std::rethrow_exception(underlying), CancellationError) << domain;
        });
    }
    // One off from -100 and in a domain used above: this code stays an ordinary reply error, with
    // its domain, code and description kept.
    service->setScript({{"methods", {{"getAccountWithReply", {{"error", {{"domain", "NSCocoaErrorDomain"}, {"code", -101}, {"description", "no account"}}}}}}}});
    const std::exception_ptr failure = failureOf(client->getAccount());
    expectUnderlying<XPCExtensionServiceError>(failure, [](std::exception_ptr underlying) {
        try {
            std::rethrow_exception(underlying);
        } catch (const XPCReplyError &error) {
            EXPECT_EQ(error.domain(), QStringLiteral("NSCocoaErrorDomain"));
            EXPECT_EQ(error.code(), -101);
            EXPECT_EQ(error.description(), QStringLiteral("no account"));
        }
    });
    // The same failure is thrown a second time to look at the outer error, whose description puts
    // its own prefix before that of the cause.
    try {
        std::rethrow_exception(failure);
    } catch (const XPCExtensionServiceError &error) {
        EXPECT_EQ(error.description(), QStringLiteral("Connection to extension service error: no account"));
    }
}

TEST_F(ExtensionServiceTest, QuitBeforeAnyConnectFailsWithoutAskingTheBridge)
{
    try {
        // quit() works only on a service the client already holds. Without one it fails at once,
        // so it cannot launch a service merely to end it.
        TestSupport::await(client->quit());
        // Reached only when nothing was thrown. ADD_FAILURE() records the failure without
        // throwing, so the handler below does not swallow it.
        ADD_FAILURE() << "quit did not fail";
    } catch (const XPCExtensionServiceError &error) {
        EXPECT_EQ(error.errorCase(), XPCExtensionServiceError::Case::failedToCreateXPCConnection);
        EXPECT_EQ(error.description(), QStringLiteral("Failed to create XPC connection."));
    }
    EXPECT_EQ(bridgeCalls(), 0u);
    // An ordinary call makes the client connect and keep the service, after which the same quit()
    // reaches it.
    TestSupport::await(client->getAccount());
    TestSupport::await(client->quit());
    EXPECT_EQ(service->receivedCalls("quitWithReply").size(), 1u);
}

TEST_F(ExtensionServiceTest, ABridgeWithoutAnEndpointMeansWaitingAndLaunchingKeepsNoService)
{
    // The bridge first answers that it has no endpoint, then names the running service.
    bridge.setScript({{"methods", {{"launchExtensionServiceIfNeededWithReply", Json::array({{{"reply", {false, ""}}}, {{"reply", {true, service->uniqueName().toStdString()}}}})}}}});
    try {
        TestSupport::await(client->getAccount());
        ADD_FAILURE() << "the call did not fail";
    } catch (const XPCExtensionServiceError &error) {
        EXPECT_EQ(error.description(), QStringLiteral("Waiting for service to connect to the communication bridge."));
    }
    EXPECT_TRUE(TestSupport::await(client->launchIfNeeded()));
    TestSupport::await(client->getAccount());
    // One call each for the failed getAccount(), launchIfNeeded() and the last getAccount(). Had
    // launchIfNeeded() stored the service it found, the count would be 2.
    EXPECT_EQ(bridgeCalls(), 3u);
}

TEST_F(ExtensionServiceTest, AKilledServiceMakesTheNextCallAskTheBridgeAgain)
{
    TestSupport::await(client->getAccount());
    TestSupport::await(client->getAccount());
    // The second call used the service stored by the first.
    EXPECT_EQ(bridgeCalls(), 1u);

    service->kill();
    // The loss has to be known before the next call. Otherwise that call could still go to the
    // dead service and fail, as a failed call is not repeated.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !log->messagesContaining(QStringLiteral("XPCService Invalidated")).isEmpty(); }));
    // The client hears of it from the event loop, right after the line.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    auto replacement = std::make_unique<Fake>(Fake::Role::extensionService);
    ASSERT_TRUE(replacement->start());
    // From here on the bridge has to name the replacement, or the client would be sent back to the
    // killed service.
    handOut(*replacement);
    TestSupport::await(client->getAccount());
    EXPECT_EQ(bridgeCalls(), 2u);
    EXPECT_EQ(replacement->receivedCalls("getAccountWithReply").size(), 1u);
}

TEST_F(ExtensionServiceTest, ACallThatFailsOnTheStoredServiceIsNotTriedAgain)
{
    // The answers are used in turn: the first call succeeds and makes the client store the
    // service; the second is left unanswered, so it is still open when the service dies.
    service->setScript({{"methods", {{"getAccountWithReply", Json::array({Json::object(), {{"noAnswer", true}}})}}}});
    TestSupport::await(client->getAccount());
    QCoro::Task<QString> waiting = client->getAccount();
    // Killing the service before the second call has arrived would test a failed send instead of a
    // lost reply.
    ASSERT_TRUE(service->waitForReceived("getAccountWithReply", 2));
    service->kill();
    expectUnderlying<XPCExtensionServiceError>(failureOf(std::move(waiting)), [](std::exception_ptr underlying) {
        EXPECT_THROW(std::rethrow_exception(underlying), XPCConnectionError);
    });
    // Still the one call from the first connect: the failure went to the caller and no other
    // service was asked for. The lost call had already reached the service, so a second try could
    // carry it out twice.
    EXPECT_EQ(bridgeCalls(), 1u);
}

TEST_F(ExtensionServiceTest, TwoConcurrentFirstCallsMakeOneBridgeCall)
{
    // The delay keeps the bridge's answer open long enough for the second call to begin while the
    // first is still waiting for it.
    handOut(*service, {{"delayMs", 200}});
    // A QCoro task starts when it is created and runs to its first suspension, so both calls are
    // under way before either is awaited.
    QCoro::Task<QString> first = client->getAccount();
    QCoro::Task<bool> second = client->logout();
    TestSupport::await(std::move(first));
    TestSupport::await(std::move(second));
    EXPECT_EQ(bridgeCalls(), 1u);
    // The shared connect does not merge the calls themselves: the account and the logout each
    // reach the service.
    EXPECT_EQ(service->receivedCalls().size(), 2u);
}

TEST_F(ExtensionServiceTest, ANoticeOfAServiceThatIsNotTheCurrentOneKeepsTheCurrentOne)
{
    TestSupport::await(client->getAccount());
    const auto stranger = XPCService::create(XPCService::Anonymous{{QStringLiteral(":1.0")}}, XPCProtocol::extensionService(), Logger::client());
    // The notices are delivered by hand and carry a service the client never stored. It has to
    // compare the sender with its current service, or a late notice about an old connection would
    // drop a working one.
    client->connectionDidInvalidate(*stranger);
    client->connectionDidInterrupt(*stranger);
    TestSupport::await(client->getAccount());
    EXPECT_EQ(bridgeCalls(), 1u);
}

TEST_F(ExtensionServiceTest, PrefetchDropsEveryFailure)
{
    // The bridge dies before the client has any service, so the prefetch cannot connect. Its
    // caller must not see that failure.
    bridge.kill();
    EXPECT_NO_THROW(TestSupport::await(client->prefetchRealtimeSuggestions(smallContent())));
}

// A plain test without the fixture, so no fake bridge is started.
TEST(ExtensionServiceWithoutBridge, TheBridgeMissingIsAConnectionErrorOfTheBridge)
{
    TestSupport::ScopedProductIdentity identity;
    const auto client = XPCExtensionService::create(Logger::client());
    // The second round shows that a failed connect leaves the client able to try again and report
    // the same error.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            TestSupport::await(client->getAccount());
            ADD_FAILURE() << "the call did not fail";
        } catch (const XPCCommunicationBridgeError &error) {
            // A failure to reach the bridge arrives as the bridge's own error type and is not
            // wrapped in XPCExtensionServiceError.
            EXPECT_EQ(error.errorCase(), XPCCommunicationBridgeError::Case::xpcServiceError);
            EXPECT_TRUE(error.description().startsWith(QStringLiteral("Connection to communication bridge error: "))) << error.what();
        }
    }
}

} // namespace
