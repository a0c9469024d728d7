/*
 * Pins how a JSON-RPC response becomes either a typed record or an error object, and which
 * exception comes out when it is neither. A table of raw messages goes straight through
 * JSONRPCResponse::decode; the SessionTest cases then take answers through a live session over an
 * in-memory channel. Both halves decode into the same small record. In the session cases the order
 * matters: start the request, wait until the session has written it, let the agent send its
 * answer, and then await the task.
 */
#include "SessionTestSupport.h"

#include <LspService/LanguageServer/JSONCodingError.h>
#include <LspService/LanguageServer/JSONRPCProtocolError.h>
#include <LspService/LanguageServer/JSONRPCResponse.h>

#include <Support/NamedRow.h>

using nlohmann::json;

namespace {

// The record that results are decoded into. nlohmann finds to_json and from_json by
// argument-dependent lookup, so both must stay in the same namespace as this type.
struct Greeting
{
    QString text;
};

void to_json(json &j, const Greeting &greeting)
{
    j = json{{"text", greeting.text}};
}

void from_json(const json &j, Greeting &greeting)
{
    // at() throws when the key is absent and get() throws when the value is not a string. The
    // RecordFieldMissing and RecordFieldMistyped rows rely on both throws and expect them to
    // surface as JSONCodingError.
    greeting.text = j.at("text").get<QString>();
}

// The first two are contents that decode returns. The other three are thrown: malformed and
// unsupportedVersion as kinds of JSONRPCProtocolError, decodingError as JSONCodingError.
enum class Outcome { record, errorObject, malformed, unsupportedVersion, decodingError };

struct Row
{
    const char *name;
    const char *message;
    Outcome outcome;
    // The record's text, or the error object's message.
    const char *text = "";
    // Stays nullopt for an error whose data is JSON null as well as for one without data, so the
    // ErrorWithNullData row demands that null counts as absent.
    std::optional<json> data = std::nullopt;
};

using TestSupport::PrintTo;

class ResponsePrecedenceTest : public ::testing::TestWithParam<Row>
{
};

} // namespace

TEST_P(ResponsePrecedenceTest, DecodesAsTheTableSays)
{
    const Row &row = GetParam();
    try {
        const auto response = JSONRPCResponse<Greeting>::decode(QByteArray(row.message));
        if (const auto *greeting = std::get_if<Greeting>(&response.content)) {
            EXPECT_EQ(row.outcome, Outcome::record);
            EXPECT_EQ(greeting->text, row.text);
        } else {
            // std::get throws if the content is neither alternative, so a third kind of content
            // could not slip through this branch unnoticed.
            const auto &error = std::get<JSONRPCResponseError>(response.content);
            EXPECT_EQ(row.outcome, Outcome::errorObject);
            EXPECT_EQ(error.message(), row.text);
            EXPECT_EQ(error.data(), row.data);
        }
    } catch (const JSONRPCProtocolError &error) {
        // Two kinds are told apart here: malformedMessage, and the rest, which counts as an
        // unsupported version.
        EXPECT_EQ(row.outcome, error.kind() == JSONRPCProtocolError::Kind::malformedMessage ? Outcome::malformed : Outcome::unsupportedVersion)
            << error.what();
    } catch (const JSONCodingError &error) {
        EXPECT_EQ(row.outcome, Outcome::decodingError) << error.what();
        EXPECT_EQ(error.kind(), JSONCodingError::Kind::decoding);
    }
}

// A null error or null result counts as missing, so an error beside "result":null is still an
// error object, and two nulls decode to nothing. A non-null error together with a non-null result
// is malformed, even though each part would decode alone. A wrong version such as "1.0" is a
// protocol error, while a missing version is a decoding error.
INSTANTIATE_TEST_SUITE_P(
    Rows, ResponsePrecedenceTest,
    ::testing::Values(
        Row{"Result", R"({"jsonrpc":"2.0","id":1,"result":{"text":"hi"}})", Outcome::record, "hi"},
        Row{"TextId", R"({"jsonrpc":"2.0","id":"1","result":{"text":"hi"}})", Outcome::record, "hi"},
        Row{"NullErrorWithResult", R"({"jsonrpc":"2.0","id":1,"error":null,"result":{"text":"hi"}})", Outcome::record, "hi"},
        Row{"ErrorWithoutResult", R"({"jsonrpc":"2.0","id":1,"error":{"code":-32603,"message":"boom"}})", Outcome::errorObject, "boom"},
        Row{"ErrorWithNullResult", R"({"jsonrpc":"2.0","id":1,"error":{"code":1,"message":"boom"},"result":null})", Outcome::errorObject, "boom"},
        Row{"ErrorWithData", R"({"jsonrpc":"2.0","id":1,"error":{"code":1,"message":"boom","data":[1]}})", Outcome::errorObject, "boom", json::array({1})},
        Row{"ErrorWithNullData", R"({"jsonrpc":"2.0","id":1,"error":{"code":1,"message":"boom","data":null}})", Outcome::errorObject, "boom"},
        Row{"ErrorAndResult", R"({"jsonrpc":"2.0","id":1,"error":{"code":1,"message":"boom"},"result":{"text":"hi"}})", Outcome::malformed},
        Row{"ErrorWithoutMessage", R"({"jsonrpc":"2.0","id":1,"error":{"code":1}})", Outcome::decodingError},
        Row{"NullErrorAlone", R"({"jsonrpc":"2.0","id":1,"error":null})", Outcome::decodingError},
        Row{"NullResult", R"({"jsonrpc":"2.0","id":1,"result":null})", Outcome::decodingError},
        Row{"BothNull", R"({"jsonrpc":"2.0","id":1,"error":null,"result":null})", Outcome::decodingError},
        Row{"NeitherResultNorError", R"({"jsonrpc":"2.0","id":1})", Outcome::decodingError},
        Row{"RecordFieldMissing", R"({"jsonrpc":"2.0","id":1,"result":{}})", Outcome::decodingError},
        Row{"RecordFieldMistyped", R"({"jsonrpc":"2.0","id":1,"result":{"text":5}})", Outcome::decodingError},
        Row{"IdMissing", R"({"jsonrpc":"2.0","result":{"text":"hi"}})", Outcome::decodingError},
        Row{"VersionMissing", R"({"id":1,"result":{"text":"hi"}})", Outcome::decodingError},
        Row{"VersionOne", R"({"jsonrpc":"1.0","id":1,"result":{"text":"hi"}})", Outcome::unsupportedVersion},
        Row{"NotJson", R"({"jsonrpc":"2.0",)", Outcome::decodingError}),
    TestSupport::RowName());

TEST_F(SessionTest, TheTypedRequestReturnsTheDecodedRecordFromTheSessionsAnswer)
{
    auto call = session->response<Greeting>("ferrowin/greet", json{{"to", "alice"}});
    // The request is already written before its task is awaited. Sending the answer earlier would
    // leave it without a request to belong to.
    EXPECT_EQ(waitForWritten(1)["params"], (json{{"to", "alice"}}));
    // The id comes back as the text "1", while the other session tests answer their first request
    // with the number 1. Both forms must reach the waiting call, and the null error must not hide
    // the result.
    agent.send(QByteArray(R"({"jsonrpc":"2.0","id":"1","error":null,"result":{"text":"hello"}})"));
    EXPECT_EQ(TestSupport::await(std::move(call)).text, "hello");
}

TEST_F(SessionTest, TheWholeTypedResponseComesBackUnwrappedAndUnlogged)
{
    // Takes the params first and the method second, the reverse of response(). An error object is
    // handed back here as content of the response instead of being thrown.
    auto call = session->sendTypedRequest<Greeting>(json::object(), "ferrowin/greet");
    waitForWritten(1);
    agent.send(json{{"jsonrpc", "2.0"}, {"id", 1}, {"error", {{"code", 7}, {"message", "no"}}}});
    const JSONRPCResponse<Greeting> response = TestSupport::await(std::move(call));
    EXPECT_EQ(response.id, JSONId(1));
    EXPECT_EQ(std::get<JSONRPCResponseError>(response.content), JSONRPCResponseError(7, "no"));
}

// An answer that does not fit the record is refused with the fault's kind, byte and key path in
// the answer as the session read it, and none of the answer's values.
TEST_F(SessionTest, AnAnswerThatDoesNotFitTheRecordIsNamedByTheFaultsPlace)
{
    auto call = session->response<Greeting>("ferrowin/greet", json::object());
    waitForWritten(1);
    const QByteArray answer = R"({"jsonrpc":"2.0","id":1,"result":{"text":987654}})";
    agent.send(answer);
    try {
        TestSupport::await(std::move(call));
        // Without this line a decode that wrongly succeeded would let the test pass, since the
        // expectation sits in the catch block.
        ADD_FAILURE() << "decoded";
    } catch (const JSONCodingError &error) {
        // Bytes are counted from one: the number starts at index 41 of the answer, so the message
        // says byte 42.
        EXPECT_EQ(std::string(error.what()), "decoding failed: type error 302 at byte " + std::to_string(answer.indexOf("987654") + 1)
                                                 + ", key path /result/text: type must be string, but is number");
    }
}
