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
QCoro::Task<QDBusMessage> rawCall(QDBusConnection bus, QString service, QString method, QVariantList arguments)
{
    const XPCProtocol &protocol = XPCProtocol::extensionService();
    QDBusMessage call = QDBusMessage::createMethodCall(service, protocol.objectPath(), protocol.interfaceName(), method);
    call.setArguments(arguments);
    const QDBusPendingCall pending = bus.asyncCall(call);
    co_return co_await pending;
}

// The extension service's name on the bus, the service started through the bridge; empty when
// the bridge named none.
QString startedService(const QDBusConnection &bus)
{
    XPCCommunicationBridge bridge(Logger::client(), XPCConnectionOptions{bus});
    const std::optional<XPCListenerEndpoint> endpoint = await(bridge.launchExtensionServiceIfNeeded());
    if (!endpoint) {
        ADD_FAILURE() << "the bridge named no extension service";
        return QString();
    }
    return endpoint->uniqueName;
}

// The extension service's answer to a raw call.
QDBusMessage answerOf(const QDBusConnection &bus, const QString &method, const QVariantList &arguments)
{
    const QString service = startedService(bus);
    return service.isEmpty() ? QDBusMessage() : await(rawCall(bus, service, method, arguments));
}

// All that an error answer says: its message and its arguments.
QByteArray textOf(const QDBusMessage &reply)
{
    return reply.errorMessage().toUtf8() + QVariant(reply.arguments()).toString().toUtf8();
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
    const QDBusMessage reply = answerOf(services.bus, GetParam().method, GetParam().arguments);
    ASSERT_EQ(reply.type(), QDBusMessage::ErrorMessage) << reply.arguments().value(0).toByteArray().toStdString();
    const QByteArray text = textOf(reply);
    EXPECT_FALSE(text.contains("SECRET")) << text.toStdString();
    EXPECT_FALSE(text.contains("tru")) << text.toStdString();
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

// The editor content of a small file, with the member `key` written as `value` (bytes that need
// not be JSON) or, for no value, left out.
QByteArray editorContentWith(const char *key, const QByteArray &value)
{
    EditorContent content;
    content.lines = {QStringLiteral("let a = 1\n")};
    content.content = content.lines.join(QString());
    content.selections = {EditorContent::Selection()};
    nlohmann::json json = content;
    if (value.isEmpty()) {
        json.erase(key);
        return QByteArray::fromStdString(json.dump());
    }
    static const QByteArray placeholder = R"("@")";
    json[key] = "@";
    return QByteArray::fromStdString(json.dump()).replace(placeholder, value);
}

struct FaultCase
{
    const char *name;
    QByteArray body;
    std::string description;
    QByteArray distinctive;
};

// A fault in the value of `key`, `faultOffset` bytes into it; the description's %1 is the byte
// of the fault in the whole body, counted from 1.
FaultCase memberFault(const char *name, const char *key, const QByteArray &value, qsizetype faultOffset, const char *description,
                      const QByteArray &distinctive)
{
    const QByteArray body = editorContentWith(key, value);
    return {name, body, QString::fromUtf8(description).arg(body.indexOf(value) + 1 + faultOffset).toStdString(), distinctive};
}

class DecodingFault : public testing::TestWithParam<FaultCase>
{
};

// Every kind of decoding error that a caller's editor content can meet is answered with its kind
// and number, the byte of the fault and, for a value that does not fit the record, its key path;
// and with nothing of the caller's data.
TEST_P(DecodingFault, IsNamedByKindByteAndKeyPathWithoutTheCallersData)
{
    RunningServices services;
    const QDBusMessage reply = answerOf(services.bus, QStringLiteral("getSuggestedCodeWithEditorContent"), {GetParam().body});
    ASSERT_EQ(reply.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(reply.errorMessage().toStdString(), "The data could not be decoded: " + GetParam().description + ".");
    const QByteArray text = textOf(reply);
    EXPECT_FALSE(text.contains(GetParam().distinctive)) << text.left(300).toStdString();
    EXPECT_LT(text.size(), 400);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DecodingFault,
    testing::Values(
        memberFault("Syntax", "uti", "SECRET", 0, "parse error 101 at byte %1: syntax error while parsing value - invalid literal", "SECRET"),
        memberFault("InvalidUtf8", "content", "\"SECRET\xFF\"", 7,
                    "parse error 101 at byte %1: syntax error while parsing value - invalid string: ill-formed UTF-8 byte", "SECRET"),
        memberFault("BadUnicodeEscape", "content", R"("SECRET\u12")", 11,
                    "parse error 101 at byte %1: syntax error while parsing value - invalid string: '\\u' must be followed by 4 hex digits",
                    "SECRET"),
        memberFault("UnpairedSurrogate", "content", R"("SECRET\ud800")", 13,
                    "parse error 101 at byte %1: syntax error while parsing value - invalid string: surrogate U+D800..U+DBFF must be "
                    "followed by U+DC00..U+DFFF",
                    "SECRET"),
        memberFault("NumberOverflow", "cursorOffset", "987654321987e99999", 0, "out of range 406 at byte %1: number overflow",
                    "987654321987"),
        memberFault("NumberOf200000Digits", "cursorOffset", "98765" + QByteArray(200000, '9'), 0,
                    "out of range 406 at byte %1: number overflow", "98765"),
        memberFault("IntegerBeyond64Bits", "tabSize", "98765432109876543210", 0,
                    "out of range 406 at byte %1, key path /tabSize: number does not fit in 64 signed bits", "98765432109876543210"),
        memberFault("WrongType", "usesTabsForIndentation", R"("SECRET")", 0,
                    "type error 302 at byte %1, key path /usesTabsForIndentation: type must be boolean, but is string", "SECRET"),
        memberFault("WrongTypeInAList", "lines", R"(["SECRET", 98765])", 11, "type error 302 at byte %1, key path /lines/1: type must be string, but is number",
                    "98765"),
        memberFault("WrongTypeInARecord", "cursorPosition", R"({"line":"SECRET","character":0})", 8,
                    "type error 302 at byte %1, key path /cursorPosition/line: type must be an integer, but is string", "SECRET"),
        memberFault("MissingKeyInARecord", "selections", R"([{"start":{"line":0,"character":0},"SECRET":1}])", 1,
                    "out of range 403 at byte %1, key path /selections/0: key 'end' not found", "SECRET"),
        FaultCase{"MissingKey", editorContentWith("uti", QByteArray()), "out of range 403 at byte 1: key 'uti' not found", "let a"},
        FaultCase{"NotAnObject", R"(["SECRET"])", "type error 304 at byte 1: cannot use at() with array", "SECRET"}),
    TestSupport::RowName());

// Arrays nested `depth` deep: little text, a long key path at its bottom.
QByteArray nestedArrays(qsizetype depth)
{
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

constexpr qsizetype greatDepth = 100'000;

struct NestedBodyCase
{
    const char *name;
    QString method;
    QVariantList arguments;
    // The refusal: the error's message, or for a call that answers a refusal, none and the answer.
    std::string error;
    QVariantList answer;
};

// The editor content of a small file whose tab size is text, with arrays nested deep under a key
// the record does not know, which the key's name puts before the tab size.
NestedBodyCase tabSizeAsTextBehindNesting()
{
    QByteArray body = editorContentWith("tabSize", R"("4")");
    body.insert(1, R"("extra":)" + nestedArrays(greatDepth) + ',');
    return {"TabSizeAsTextBehindNesting", QStringLiteral("getSuggestedCodeWithEditorContent"), {body},
            QStringLiteral("The data could not be decoded: type error 302 at byte %1, key path /tabSize: type must be an integer, but is string.")
                .arg(body.indexOf(R"("tabSize":"4")") + 11)
                .toStdString(),
            {}};
}

class DeeplyNestedBody : public testing::TestWithParam<NestedBodyCase>
{
};

// Telling why a body does not fit its record reads the body once more, in time that follows its
// size whatever its depth: the service refuses a body nested deep as it would a flat one, and the
// call queued behind it is answered before the bus stops waiting for an answer (25 s).
TEST_P(DeeplyNestedBody, IsRefusedWhileTheNextCallerIsAnswered)
{
    constexpr auto beyondTheBusWait = std::chrono::seconds(40);
    RunningServices services;
    const QString service = startedService(services.bus);
    ASSERT_FALSE(service.isEmpty());
    QCoro::Task<QDBusMessage> refusal = rawCall(services.bus, service, GetParam().method, GetParam().arguments);
    const QDBusMessage version = await(rawCall(services.bus, service, QStringLiteral("getXPCServiceVersionWithReply"), {}), beyondTheBusWait);
    EXPECT_EQ(version.type(), QDBusMessage::ReplyMessage) << version.errorMessage().toStdString();

    const QDBusMessage reply = await(std::move(refusal), beyondTheBusWait);
    if (GetParam().error.empty()) {
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        EXPECT_EQ(reply.arguments(), GetParam().answer);
    } else {
        ASSERT_EQ(reply.type(), QDBusMessage::ErrorMessage);
        EXPECT_EQ(reply.errorMessage().toStdString(), GetParam().error);
        EXPECT_LT(textOf(reply).size(), 400);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeeplyNestedBody,
    testing::Values(
        NestedBodyCase{"ContentOfNestedArrays", QStringLiteral("getSuggestedCodeWithEditorContent"),
                       {R"({"content":)" + nestedArrays(greatDepth) + '}'},
                       "The data could not be decoded: type error 302 at byte 12, key path /content: type must be string, but is array.",
                       {}},
        // The account call answers a session it cannot read with false.
        NestedBodyCase{"NicknameOfNestedArrays", QStringLiteral("setAccountWithSession"),
                       {QString::fromLatin1(R"({"nickname":)" + nestedArrays(greatDepth) + '}'), false},
                       {},
                       {false}},
        tabSizeAsTextBehindNesting()),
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
