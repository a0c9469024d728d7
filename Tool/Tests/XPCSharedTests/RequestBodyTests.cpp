/*
 * Feeds malformed JSON bodies to the request handling and to JsonBody directly, and checks both
 * that they are refused and how the refusal is worded. The first suite goes through handle and
 * looks for pieces of the body in the error, the second compares the whole message with its byte
 * position, and the last test covers bodies that are accepted.
 */
#include <Support/AwaitHelpers.h>
#include <Support/NamedRow.h>

#include <XPCShared/ExtensionServiceRequestType.h>
#include <XPCShared/ExtensionServiceRequests.h>
#include <XPCShared/JsonBody.h>

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace ExtensionServiceRequests;

struct BodyCase
{
    const char *name;
    QByteArray body;
};

using TestSupport::PrintTo;

class RefusedRequestBody : public testing::TestWithParam<BodyCase>
{
};

// Every byte of the body is the request: what follows the value, behind a NUL byte or not, makes
// it no request, and the answer names the fault without repeating the caller's bytes.
TEST_P(RefusedRequestBody, IsAnsweredWithAnErrorThatDoesNotQuoteIt)
{
    int calls = 0;
    std::optional<QByteArray> data;
    std::exception_ptr error;
    const ExtensionServiceReply reply = [&](std::optional<QByteArray> replied, std::exception_ptr failure) {
        ++calls;
        data = std::move(replied);
        error = std::move(failure);
    };
    EXPECT_THROW(handle<OpenExtensionManager>(QStringLiteral("OpenExtensionManager"), GetParam().body, reply,
                                              [](OpenExtensionManager) -> QCoro::Task<NoResponse> { co_return NoResponse(); }),
                 XPCRequestHandlerHitError);
    // A body that is taken for a request is answered later, from the handler's task.
    TestSupport::waitUntil([&] { return calls > 0; });
    // A refused body has been answered by now, so the wait ends at once; a count other than 1
    // means no answer or a repeated one.
    ASSERT_EQ(calls, 1);
    EXPECT_FALSE(data);
    ASSERT_TRUE(error);
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &failure) {
        EXPECT_EQ(std::string(failure.what()).find("SECRET"), std::string::npos) << failure.what();
        // Looks for the cut-off literal of the TruncatedLiteral row, a fragment that a parser
        // message could quote as the last token it read.
        EXPECT_EQ(std::string(failure.what()).find("tru"), std::string::npos) << failure.what();
    }
}

// The explicit sizes keep the bytes from the NUL on: 2 for {}, 1 for the NUL and 6 for SECRET make
// 9. Without a size, QByteArray would stop at the NUL and hold a valid {}.
INSTANTIATE_TEST_SUITE_P(Cases, RefusedRequestBody,
                         testing::Values(BodyCase{"GarbageBehindANul", QByteArray("{}\0SECRET", 9)},
                                         BodyCase{"NulBehindTheValue", QByteArray("{}\0", 3)},
                                         BodyCase{"GarbageBehindTheValue", QByteArray("{} SECRET")},
                                         BodyCase{"TruncatedLiteral", QByteArray(R"({"SECRET":tru)")},
                                         BodyCase{"UnterminatedText", QByteArray(R"(["SECRET)")},
                                         BodyCase{"Empty", QByteArray()}),
                         TestSupport::RowName());

struct OffsetCase
{
    const char *name;
    QByteArray body;
    // The part of the message between the fixed prefix and the final full stop.
    const char *fault;
};

class JsonBodyRefusal : public testing::TestWithParam<OffsetCase>
{
};

TEST_P(JsonBodyRefusal, NamesTheFaultByItsByteAndKeyPath)
{
    try {
        JsonBody::parse(GetParam().body);
        ADD_FAILURE() << "the body was read";
    } catch (const std::invalid_argument &error) {
        EXPECT_EQ(std::string(error.what()), std::string("The data could not be decoded: ") + GetParam().fault + ".");
    }
}

// The positions count differently. Bytes behind a value are counted from zero: in "[1] \0x" the
// space is skipped and the NUL has index 4. The JSON library's parse errors count from one: the
// NUL in ["a is the fourth byte, and the 8-byte {"a":tru fails at 9, one past its end.
INSTANTIATE_TEST_SUITE_P(Cases, JsonBodyRefusal,
                         testing::Values(OffsetCase{"NulBehindTheValue", QByteArray("[1] \0x", 6), "bytes follow the value at byte 4"},
                                         OffsetCase{"NulInsideAText", QByteArray("[\"a\0\"]", 6),
                                                    "parse error 101 at byte 4: syntax error while parsing value - invalid string: "
                                                    "control character U+0000 (NUL) must be escaped to \\u0000"},
                                         OffsetCase{"CutShort", QByteArray(R"({"a":tru)"),
                                                    "parse error 101 at byte 9: syntax error while parsing value - invalid literal"}),
                         TestSupport::RowName());

TEST(JsonBody, ReadsAValueWithWhitespaceAroundAndDecodesItsType)
{
    EXPECT_EQ(JsonBody::parse(" {\"a\": [1, null]}\n\t"), nlohmann::json::parse(R"({"a": [1, null]})"));
    EXPECT_EQ(JsonBody::decode<GetExtensionSuggestionServices::ServiceInfo>(R"({"bundleIdentifier": "b", "name": "n"})").name, QStringLiteral("n"));
    // A missing key surfaces as std::invalid_argument, the same type as a syntax error, so callers
    // of decode can catch one type for both.
    EXPECT_THROW(JsonBody::decode<GetExtensionSuggestionServices::ServiceInfo>(R"({"name": "n"})"), std::invalid_argument);
}

} // namespace
