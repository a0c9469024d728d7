#pragma once

#include <LspService/LanguageServer/OxProcessChannel.h>
#include <LspService/LanguageServer/OxServerConnection.h>
#include <LspService/LanguageServer/ProtocolTransportError.h>

#include <Support/AwaitHelpers.h>
#include <Support/CapturingLogSink.h>
#include <Support/StandInAgent/StandInAgent.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

using Json = TestSupport::StandInAgent::Json;

// A server connection on a stand-in agent that runs as a child process, with the unified log
// captured for the test.
class AgentConnectionFixture : public testing::Test
{
protected:
    // Starts the agent with the script and puts a new connection on it.
    void startAgent(const Json &script)
    {
        agent.setScript(script);
        const LaunchParameters parameters{TestSupport::StandInAgent::executablePath(), {}, agent.environment(), std::nullopt};
        process = TestSupport::await(oxProcessChannel(parameters, {}));
        connection = OxServerConnection::create(process.channel);
    }

    // A script whose agent sends the messages, then the server-log marker, when it receives
    // "initialized" (see sendInitialized()).
    static Json sendingWhenInitialized(Json messages)
    {
        messages.push_back(marker());
        return Json{{"methods", {{"initialized", {{"notifications", messages}}}}}};
    }

    void sendInitialized() { TestSupport::await(connection->sendNotification(ClientNotification::initialized())); }

    // Handled after every message the agent sent before it: the connection takes one message at
    // a time, in arrival order.
    static Json marker() { return Json{{"method", "ferrowin/server-log"}, {"params", "marker"}}; }

    bool waitForMarker() const
    {
        return TestSupport::waitUntil([this] { return !log->messagesContaining(QStringLiteral("[ServerLog]:\"marker\"")).isEmpty(); });
    }

    // The messages the agent received that satisfy the predicate.
    std::vector<Json> received(const std::function<bool(const Json &)> &predicate) const
    {
        std::vector<Json> matching;
        for (const Json &message : agent.receivedMessages()) {
            if (predicate(message))
                matching.push_back(message);
        }
        return matching;
    }

    // The agent's answer from this side to its request with the id, once it has arrived.
    std::optional<Json> answerTo(const Json &id) const
    {
        std::optional<Json> answer;
        TestSupport::waitUntil([&] {
            const std::vector<Json> found = received([id](const Json &message) {
                return message.is_object() && !message.contains("method") && message.value("id", Json()) == id;
            });
            if (!found.empty())
                answer = found.front();
            return answer.has_value();
        });
        return answer;
    }

    TestSupport::ScopedLogCapture log;
    TestSupport::StandInAgent agent;
    AgentProcessChannel process;
    std::shared_ptr<OxServerConnection> connection;
};

// The kind of the transport error a task throws; none when it throws nothing of that type.
template<typename T>
std::optional<ProtocolTransportError::Kind> transportFailureOf(QCoro::Task<T> task)
{
    try {
        TestSupport::await(std::move(task));
    } catch (const ProtocolTransportError &error) {
        return error.kind();
    } catch (...) {
    }
    return std::nullopt;
}

// The stream's next value as a task that a test can await.
template<typename T>
QCoro::Task<std::optional<T>> nextOf(std::shared_ptr<AsyncStream<T>> stream)
{
    co_return co_await stream->next();
}
