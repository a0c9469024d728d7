#pragma once

#include <LspService/LanguageServer/OxJSONRPCSession.h>
#include <LspService/LanguageServer/ProtocolTransportError.h>
#include <Support/AgentLinkSupport/InMemoryChannelPair.h>
#include <Support/AwaitHelpers.h>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <optional>

// A session over an in-memory channel whose agent side the test plays.
class SessionTest : public ::testing::Test
{
protected:
    SessionTest() : session(OxJSONRPCSession::create(agent.channel())), events(session->eventSequence()) {}

    // Releasing the session ends its reading and sending tasks, which free the channel.
    void TearDown() override
    {
        session.reset();
        events.reset();
        EXPECT_TRUE(TestSupport::waitUntil([&] { return agent.channelReleased(); }));
    }

    // The next event of the session, or none once the stream has ended.
    std::optional<SessionEvent> nextEvent() { return TestSupport::await(next(events)); }

    // Waits until the session has written `count` messages in all and returns the last one.
    nlohmann::json waitForWritten(qsizetype count)
    {
        EXPECT_TRUE(TestSupport::waitUntil([&] { return agent.written().size() >= count; }));
        return agent.writtenJson().value(count - 1);
    }

    static nlohmann::json response(const nlohmann::json &id, const nlohmann::json &result)
    {
        return {{"jsonrpc", "2.0"}, {"id", id}, {"result", result}};
    }

    TestSupport::InMemoryChannelPair agent;
    std::shared_ptr<OxJSONRPCSession> session;
    std::shared_ptr<AsyncStream<SessionEvent>> events;

private:
    static QCoro::Task<std::optional<SessionEvent>> next(std::shared_ptr<AsyncStream<SessionEvent>> stream)
    {
        co_return co_await stream->next();
    }
};

// Runs the task to its end and returns the transport error it threw (a test failure otherwise).
template<typename T>
std::optional<ProtocolTransportError::Kind> transportErrorOf(QCoro::Task<T> task)
{
    try {
        TestSupport::await(std::move(task));
        ADD_FAILURE() << "the task did not fail";
    } catch (const ProtocolTransportError &error) {
        return error.kind();
    } catch (const std::exception &error) {
        ADD_FAILURE() << "unexpected error: " << error.what();
    }
    return std::nullopt;
}

// The error an event carries, rethrown as its own type.
template<typename Error>
std::optional<Error> errorOf(const std::optional<SessionEvent> &event)
{
    if (!event) {
        ADD_FAILURE() << "the event stream ended";
        return std::nullopt;
    }
    const auto *error = std::get_if<SessionEvent::Error>(&event->value);
    if (!error) {
        ADD_FAILURE() << "not an error event";
        return std::nullopt;
    }
    try {
        std::rethrow_exception(error->error);
    } catch (const Error &typed) {
        return typed;
    } catch (const std::exception &other) {
        ADD_FAILURE() << "an error of another type: " << other.what();
    }
    return std::nullopt;
}
