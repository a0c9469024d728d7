/*
 * Checks how a request is picked by its endpoint, answered through a reply function and signalled
 * as taken by a thrown XPCRequestHandlerHitError. The dispatch helper tries two request types in
 * turn, and RecordedReply keeps what comes back. The answer may precede the exception, as with an
 * unreadable body, or come later from the handler's task, so tests of the latter wait on the call
 * count first. The last test pins the JSON form of the records.
 */
#include <Support/AwaitHelpers.h>
#include <Support/NamedRow.h>

#include <XPCShared/ExtensionServiceRequestType.h>
#include <XPCShared/ExtensionServiceRequests.h>
#include <XPCShared/XPCRequestNotHandledError.h>

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace ExtensionServiceRequests;
using nlohmann::json;

// Collects what a reply function receives. The function captures this, so the record must stay in
// place and outlive whatever still holds the reply. Data and error show the latest call alone,
// while calls reveals a second answer.
struct RecordedReply
{
    int calls = 0;
    std::optional<QByteArray> data;
    std::exception_ptr error;

    ExtensionServiceReply function()
    {
        return [this](std::optional<QByteArray> replied, std::exception_ptr failure) {
            ++calls;
            data = std::move(replied);
            error = std::move(failure);
        };
    }
};

QCoro::Task<NoResponse> opened(OpenExtensionManager)
{
    co_return NoResponse();
}

QCoro::Task<QList<GetExtensionSuggestionServices::ServiceInfo>> noServices(GetExtensionSuggestionServices)
{
    co_return {};
}

QCoro::Task<NoResponse> failing(OpenExtensionManager)
{
    throw std::runtime_error("the manager cannot open");
    // Never reached, but the co_return makes this a coroutine, so the throw above travels in the
    // returned task instead of leaving the call itself.
    co_return NoResponse();
}

// The serving side's search: every type in turn, until one is hit; none hit is "not handled".
void dispatch(const QString &endpoint, const QByteArray &body, ExtensionServiceReply reply,
              std::function<QCoro::Task<NoResponse>(OpenExtensionManager)> openHandler = opened)
{
    try {
        handle<OpenExtensionManager>(endpoint, body, reply, openHandler);
        handle<GetExtensionSuggestionServices>(endpoint, body, reply, noServices);
    } catch (const XPCRequestHandlerHitError &) {
        // A hit ends the search: the types after it are not tried, and returning here keeps a
        // taken request from also getting the not-handled answer below.
        return;
    }
    reply(std::nullopt, std::make_exception_ptr(XPCRequestNotHandledError()));
}

struct AnswerCase
{
    const char *name;
    QString endpoint;
    QByteArray body;
    QByteArray answer;
};

using TestSupport::PrintTo;

class RequestDispatch : public testing::TestWithParam<AnswerCase>
{
};

TEST_P(RequestDispatch, TheMatchingTypeAnswersAnyValidJsonBodyOnce)
{
    RecordedReply reply;
    dispatch(GetParam().endpoint, GetParam().body, reply.function());
    ASSERT_TRUE(TestSupport::waitUntil([&] { return reply.calls > 0; }));
    EXPECT_EQ(reply.calls, 1);
    EXPECT_FALSE(reply.error);
    EXPECT_EQ(reply.data, GetParam().answer);
}

// The body only has to parse: [1, 2] still yields {} from opened, and null still yields [] from
// the empty list of noServices.
INSTANTIATE_TEST_SUITE_P(Cases, RequestDispatch,
                         testing::Values(AnswerCase{"OpenWithObject", QStringLiteral("OpenExtensionManager"), "{}", "{}"},
                                         AnswerCase{"OpenWithArray", QStringLiteral("OpenExtensionManager"), "[1, 2]", "{}"},
                                         AnswerCase{"ServicesWithObject", QStringLiteral("GetExtensionSuggestionServices"), "{\"x\": 1}", "[]"},
                                         AnswerCase{"ServicesWithNull", QStringLiteral("GetExtensionSuggestionServices"), "null", "[]"}),
                         TestSupport::RowName());

TEST(RequestDispatch, AnotherEndpointLeavesTheReplyAloneAndNoneMatchingIsNotHandled)
{
    RecordedReply reply;
    EXPECT_NO_THROW(handle<OpenExtensionManager>(QStringLiteral("GetExtensionSuggestionServices"), "{}", reply.function(), opened));
    EXPECT_EQ(reply.calls, 0);

    // The record is reused with its count still at 0, so the 1 below comes from dispatch alone,
    // which replies directly and needs no wait.
    dispatch(QStringLiteral("Unknown"), "{}", reply.function());
    EXPECT_EQ(reply.calls, 1);
    EXPECT_FALSE(reply.data);
    EXPECT_THROW(std::rethrow_exception(reply.error), XPCRequestNotHandledError);
}

TEST(RequestDispatch, ABodyThatIsNoJsonIsAnsweredWithTheDecodingErrorBeforeTheHitSignal)
{
    RecordedReply reply;
    EXPECT_THROW(handle<OpenExtensionManager>(QStringLiteral("OpenExtensionManager"), "{not json", reply.function(), opened),
                 XPCRequestHandlerHitError);
    // There is no wait here: the answer must already be recorded when the exception is caught,
    // which fixes the order of the two.
    EXPECT_EQ(reply.calls, 1);
    EXPECT_FALSE(reply.data);
    EXPECT_THROW(std::rethrow_exception(reply.error), std::invalid_argument);
}

TEST(RequestDispatch, AHandlerThatThrowsIsAnsweredWithItsErrorAfterTheHitSignal)
{
    RecordedReply reply;
    EXPECT_THROW(handle<OpenExtensionManager>(QStringLiteral("OpenExtensionManager"), "{}", reply.function(), failing), XPCRequestHandlerHitError);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return reply.calls > 0; }));
    EXPECT_FALSE(reply.data);
    EXPECT_THROW(std::rethrow_exception(reply.error), std::runtime_error);
}

TEST(RequestRecords, ServiceInfoNeedsBothKeys)
{
    const GetExtensionSuggestionServices::ServiceInfo info{QStringLiteral("com.example.a"), QStringLiteral("A")};
    EXPECT_EQ(json(QList{info}).dump(), R"([{"bundleIdentifier":"com.example.a","name":"A"}])");
    EXPECT_EQ(json::parse(R"({"bundleIdentifier": "com.example.a", "name": "A"})").get<GetExtensionSuggestionServices::ServiceInfo>(), info);
    EXPECT_THROW(json::parse(R"({"bundleIdentifier": "com.example.a"})").get<GetExtensionSuggestionServices::ServiceInfo>(), json::exception);
    EXPECT_EQ(json(NoResponse()).dump(), "{}");
}

} // namespace
