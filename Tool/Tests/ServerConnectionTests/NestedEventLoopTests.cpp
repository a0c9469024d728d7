#include "AgentConnectionFixture.h"

#include <LspService/LanguageServer/MessageFramer.h>
#include <Support/AgentLinkSupport/TaskDeadline.h>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

using namespace std::chrono_literals;

using AgentLinkNestedLoop = AgentConnectionFixture;

namespace {

ClientRequest unanswered(const char *method)
{
    return ClientRequest::custom(QString::fromUtf8(method), nlohmann::json::object());
}

QCoro::Task<void> ignoreResult(QCoro::Task<nlohmann::json> task)
{
    co_await std::move(task);
}

// Once its own request is answered, waits for the second one with QCoro::waitFor, which runs a
// nested event loop inside this resumption.
QCoro::Task<bool> waitForTheSecondOnceAnswered(QCoro::Task<nlohmann::json> first, std::shared_ptr<std::optional<QCoro::Task<nlohmann::json>>> second)
{
    co_await std::move(first);
    co_return QCoro::waitFor(TestSupport::endsWithin(ignoreResult(std::move(**second)), 5s));
}

QByteArray answer(qint64 id)
{
    return MessageFramer::frame(nlohmann::json{{"jsonrpc", "2.0"}, {"id", id}, {"result", {{"id", id}}}}.dump());
}

} // namespace

TEST_F(AgentLinkNestedLoop, ANestedWaitInsideOneAnswersCallerGetsTheOtherAnswerOfTheSameRead)
{
    startAgent({{"methods", {{"first", {{"noAnswer", true}}}, {"second", {{"noAnswer", true}}}}}});
    const qint64 firstId = connection->currentRequestId();
    const auto second = std::make_shared<std::optional<QCoro::Task<nlohmann::json>>>();
    QCoro::Task<bool> firstCaller = waitForTheSecondOnceAnswered(connection->sendRequest<nlohmann::json>(unanswered("first")), second);
    second->emplace(connection->sendRequest<nlohmann::json>(unanswered("second")));
    ASSERT_TRUE(agent.waitForReceived("second"));

    // The agent writes both answers with one write, so they arrive in one read.
    const QByteArray bothAnswers = answer(firstId) + answer(firstId + 1);
    TestSupport::await(connection->sendNotification({{"text", bothAnswers.toStdString()}}, QStringLiteral("stand-in/write-raw")));
    EXPECT_TRUE(TestSupport::await(std::move(firstCaller), 10s));
}
