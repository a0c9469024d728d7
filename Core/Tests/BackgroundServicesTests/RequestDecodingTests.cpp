#include "RunningServices.h"

#include <SuggestionBasic/Modification.h>
#include <XPCShared/UpdatedContent.h>
#include <XPCShared/XPCCommunicationBridge.h>
#include <XPCShared/XPCProtocol.h>

#include <QCoro/QCoroDBus>

#include <nlohmann/json.hpp>

#include <Support/NamedRow.h>
#include <Support/QtPrinters.h>

namespace {

using namespace TestSupport;

// One call of the extension service's protocol with arguments as a caller may make them,
// whatever the client library would send.
QCoro::Task<QDBusMessage> rawCall(QString service, QString method, QVariantList arguments)
{
    const XPCProtocol &protocol = XPCProtocol::extensionService();
    QDBusMessage call = QDBusMessage::createMethodCall(service, protocol.objectPath(), protocol.interfaceName(), method);
    call.setArguments(arguments);
    const QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(call);
    co_return co_await pending;
}

struct DecodingCase
{
    const char *name;
    QString method;
    QVariantList arguments;
};

using TestSupport::PrintTo;

class ServiceRefusesBytes : public testing::TestWithParam<DecodingCase>
{
};

// The service reads all the bytes a caller sends: a value with bytes behind it is no value, and
// the error said for it quotes none of them (they may be the user's code).
TEST_P(ServiceRefusesBytes, AndItsErrorQuotesNone)
{
    RunningServices services;
    XPCCommunicationBridge bridge(Logger::client());
    const std::optional<XPCListenerEndpoint> endpoint = await(bridge.launchExtensionServiceIfNeeded());
    ASSERT_TRUE(endpoint);

    const QDBusMessage reply = await(rawCall(endpoint->uniqueName, GetParam().method, GetParam().arguments));
    ASSERT_EQ(reply.type(), QDBusMessage::ErrorMessage) << reply.arguments().value(0).toByteArray().toStdString();
    const std::string text = reply.errorMessage().toStdString() + QVariant(reply.arguments()).toString().toStdString();
    EXPECT_EQ(text.find("SECRET"), std::string::npos) << text;
    EXPECT_EQ(text.find("tru"), std::string::npos) << text;
    // Refused before the agent hears of it.
    EXPECT_TRUE(services.agent.receivedMessages("textDocument/didOpen").empty());
}

QByteArray editorContentFollowedBy(const QByteArray &tail)
{
    EditorContent content;
    content.lines = {QStringLiteral("let SECRET = 1\n")};
    content.content = content.lines.join(QString());
    return QByteArray::fromStdString(nlohmann::json(content).dump()) + tail;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ServiceRefusesBytes,
    testing::Values(DecodingCase{"RequestWithGarbageBehindANul", QStringLiteral("sendWithEndpoint"),
                                 {QStringLiteral("OpenExtensionManager"), QByteArray("{}\0SECRET", 9)}},
                    DecodingCase{"RequestCutShort", QStringLiteral("sendWithEndpoint"), {QStringLiteral("OpenExtensionManager"), QByteArray(R"({"a":tru)")}},
                    DecodingCase{"EditorContentWithGarbageBehindANul", QStringLiteral("getSuggestedCodeWithEditorContent"),
                                 {editorContentFollowedBy(QByteArray("\0SECRET", 7))}},
                    DecodingCase{"EditorContentForPrefetchWithANulBehind", QStringLiteral("prefetchRealtimeSuggestionsWithEditorContent"),
                                 {editorContentFollowedBy(QByteArray("\0", 1))}}),
    TestSupport::RowName());

// A file that starts with a byte order mark keeps it: the line the suggestion leaves alone comes
// back as it was sent, and the modifications turn the lines sent into the content answered.
TEST(RequestDecoding, AFileThatStartsWithAByteOrderMarkKeepsIt)
{
    using Json = RunningServices::Json;
    const Json completion{{"insertText", "value = 1"}, {"id", "c-1"}, {"range", {{"start", {{"line", 1}, {"character", 4}}}, {"end", {{"line", 1}, {"character", 4}}}}}};
    RunningServices services(QStringLiteral("external-link-v2"),
                             Json{{"methods", {{"ferrowin/stream-completions", {{"result", {{"prompt", ""}, {"launguageId", "swift"}, {"completions", {completion}}}}}}}}});
    const QString mark(QChar(0xFEFF));
    EditorContent content;
    content.lines = {mark + QStringLiteral("import A\n"), QStringLiteral("let \n")};
    content.content = content.lines.join(QString());
    content.uti = QStringLiteral("public.swift-source");
    content.cursorPosition = Position{1, 4};
    content.tabSize = 4;
    content.indentSize = 4;

    const std::optional<UpdatedContent> updated = await(services.client->getSuggestedCode(content));
    ASSERT_TRUE(updated);
    EXPECT_EQ(updated->content, mark + QStringLiteral("import A\nlet value = 1\n"));
    EXPECT_EQ(Modification::applying(content.lines, updated->modifications).join(QString()), updated->content);
}

TEST(RequestDecoding, ANicknameThatStartsWithAByteOrderMarkIsStoredAsGiven)
{
    RunningServices services;
    RunningServices::Json session = RunningServices::Json::parse(storedSession().toStdString());
    session["nickname"] = "\xEF\xBB\xBFnick";
    EXPECT_TRUE(await(services.client->setAccount(QString::fromStdString(session.dump()), false)));
    const RunningServices::Json account = RunningServices::Json::parse(await(services.client->getAccount()).toStdString());
    EXPECT_EQ(account.value("nickname", std::string()), "\xEF\xBB\xBFnick");
}

} // namespace
