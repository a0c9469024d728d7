#include "AgentConnectionFixture.h"

#include <LspService/LanguageServer/JSONCodingError.h>
#include <LspService/LanguageServer/JSONRPCProtocolError.h>
#include <LspService/LogoutResponse.h>
#include <Support/AgentLinkSupport/OxJSONRPCSessionTestAccess.h>

#include <Support/NamedRow.h>

namespace {

enum class Outcome { unsupportedVersion, decodingError, answered };

// What the agent writes for the first request (id 1): one or more messages, framed.
struct BrokenAnswer
{
    const char *name;
    std::vector<std::string> messages;
    Outcome outcome;
    const char *version = ""; // the text an unsupportedVersion carries
};

using TestSupport::PrintTo;

std::string framed(const std::vector<std::string> &messages)
{
    std::string output;
    for (const std::string &message : messages)
        output += "Content-Length: " + std::to_string(message.size()) + "\r\n\r\n" + message;
    return output;
}

const std::string answer = R"({"jsonrpc":"2.0","id":1,"result":{"result":true}})";

// The error of the type the task ended with; none when it ended otherwise.
template<typename Error>
std::optional<Error> failureOf(QCoro::Task<LogoutResponse> task)
{
    try {
        TestSupport::await(std::move(task));
    } catch (const Error &error) {
        return error;
    } catch (...) {
    }
    return std::nullopt;
}

class BrokenAnswers : public AgentConnectionFixture, public testing::WithParamInterface<BrokenAnswer>
{
};

} // namespace

// An answer is tied to its request by its id alone, so an envelope that breaks the rules but
// names the request ends that request with the envelope's error instead of leaving it waiting.
// One that names no waiting request leaves the requests as they were.
TEST_P(BrokenAnswers, EndTheRequestTheyNameWithTheirError)
{
    const BrokenAnswer &row = GetParam();
    startAgent({{"methods", {{"ferrowin/logout", {{"rawOutput", framed(row.messages)}, {"noAnswer", true}}}}}});

    QCoro::Task<LogoutResponse> request = connection->sendRequest<LogoutResponse>(
        ClientRequest::custom(QStringLiteral("ferrowin/logout"), nlohmann::json::object()));
    switch (row.outcome) {
    case Outcome::unsupportedVersion: {
        const std::optional<JSONRPCProtocolError> error = failureOf<JSONRPCProtocolError>(std::move(request));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), JSONRPCProtocolError::Kind::unsupportedVersion);
        EXPECT_EQ(error->version(), QString::fromLatin1(row.version));
        break;
    }
    case Outcome::decodingError: {
        const std::optional<JSONCodingError> error = failureOf<JSONCodingError>(std::move(request));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), JSONCodingError::Kind::decoding);
        break;
    }
    case Outcome::answered:
        EXPECT_TRUE(TestSupport::await(std::move(request)).result);
        break;
    }
    EXPECT_TRUE(OxJSONRPCSessionTestAccess::waitingRequestKeys(*connection->session()).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, BrokenAnswers,
    testing::Values(BrokenAnswer{"VersionOne", {R"({"jsonrpc":"1.0","id":1,"result":{"result":true}})"}, Outcome::unsupportedVersion, "1.0"},
                    BrokenAnswer{"ErrorWithOtherVersion", {R"({"jsonrpc":"2.1","id":1,"error":{"code":1,"message":"m"}})"}, Outcome::unsupportedVersion, "2.1"},
                    BrokenAnswer{"IdAsText", {R"({"jsonrpc":"","id":"1","result":{"result":true}})"}, Outcome::unsupportedVersion, ""},
                    BrokenAnswer{"NoVersion", {R"({"id":1,"result":{"result":true}})"}, Outcome::decodingError},
                    BrokenAnswer{"VersionNotText", {R"({"jsonrpc":2,"id":1,"result":{"result":true}})"}, Outcome::decodingError},
                    BrokenAnswer{"IdNeitherNumberNorText", {R"({"jsonrpc":"1.0","id":{"n":1},"result":{}})", answer}, Outcome::answered},
                    BrokenAnswer{"NullId", {R"({"id":null,"result":{}})", answer}, Outcome::answered},
                    BrokenAnswer{"IdOfNoRequest", {R"({"jsonrpc":"1.0","id":7,"result":{}})", answer}, Outcome::answered},
                    BrokenAnswer{"RequestOfTheAgent", {R"({"jsonrpc":"1.0","id":1,"method":"workspace/configuration"})", answer}, Outcome::answered}),
    TestSupport::RowName());
