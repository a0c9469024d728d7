/*
 * Starts real child processes for the tests and gives access to what passes through their pipes. A
 * launch waits for the process channel and hands it a callback that raises a shared counter, on
 * which tests then wait for the end of the process. The tap can be put between a raw channel and
 * its reader; it records each chunk before it passes it on, while writes go straight through.
 */
#pragma once

#include "ChannelTestSupport.h"

#include <LspService/LanguageServer/AsyncStream.h>
#include <LspService/LanguageServer/OxProcessChannel.h>
#include <Support/ProcessProbes.h>
#include <Support/StandInAgent/StandInAgent.h>
#include <Utils/DetachedTask.h>

#include <QDir>
#include <QFile>

#include <nlohmann/json.hpp>

#include <csignal>
#include <unistd.h>
#include <memory>

namespace ProcessTestSupport {

// A launched process with a count of its terminations.
struct Launched
{
    AgentProcessChannel link;
    // Shared with the termination callback, which may run after this object was moved or
    // destroyed. Copies of the object see the same count.
    std::shared_ptr<int> terminations = std::make_shared<int>(0);

    bool waitForTermination() const
    {
        return TestSupport::waitUntil([count = terminations] { return *count > 0; });
    }
};

inline Launched launch(LaunchParameters parameters)
{
    Launched launched;
    // The callback captures the counter and not the local object, which is gone from here once the
    // function has returned.
    launched.link = TestSupport::await(oxProcessChannel(std::move(parameters), [count = launched.terminations] { ++*count; }));
    return launched;
}

inline Launched launchAgent(const TestSupport::StandInAgent &agent)
{
    return launch({TestSupport::StandInAgent::executablePath(), {}, agent.environment(), std::nullopt});
}

// The notification that makes the stand-in agent write the text to its output as it is.
inline QByteArray writeRawNotification(const QByteArray &text)
{
    // The text must be valid UTF-8, because dump throws on anything else. Raw bytes outside UTF-8
    // cannot be sent this way.
    const nlohmann::json message = {{"jsonrpc", "2.0"}, {"method", "stand-in/write-raw"}, {"params", {{"text", text.toStdString()}}}};
    return QByteArray::fromStdString(message.dump());
}

inline QByteArray exitNotification()
{
    return R"({"jsonrpc":"2.0","method":"exit","params":null})";
}

// Passes a raw channel's chunks on unchanged and keeps them, so a test knows where each one
// ended.
class TapChannel : public DataChannel
{
public:
    static std::shared_ptr<TapChannel> create(std::shared_ptr<DataChannel> inner)
    {
        std::shared_ptr<TapChannel> tap(new TapChannel(inner));
        // The task gets the state and the inner channel but not the tap, so it does not keep the
        // tap alive. From here on the tap is the reader of the inner channel; a second reader
        // would take chunks away from it.
        startDetached(forward(tap->state_, std::move(inner)));
        return tap;
    }

    QCoro::Task<void> write(QByteArray bytes, Delivery delivery = Delivery::prompt) override { return inner_->write(std::move(bytes), delivery); }
    AsyncStream<QByteArray> &incoming() override { return state_->chunks; }

    QList<QByteArray> seen() const { return state_->seen; }
    qsizetype seenBytes() const { return state_->seenBytes; }

private:
    // Held by the tap and by the forwarding task, so either may go first.
    struct State
    {
        AsyncStream<QByteArray> chunks;
        QList<QByteArray> seen;
        qsizetype seenBytes = 0;
    };

    explicit TapChannel(std::shared_ptr<DataChannel> inner) : inner_(std::move(inner)) {}

    static QCoro::Task<void> forward(std::shared_ptr<State> state, std::shared_ptr<DataChannel> inner)
    {
        while (const std::optional<QByteArray> chunk = co_await inner->incoming().next()) {
            // Recorded before it is yielded: whoever has received a chunk already finds it in seen
            // and seenBytes.
            state->seen.append(*chunk);
            state->seenBytes += chunk->size();
            state->chunks.yield(*chunk);
        }
        // Passes the end of the inner stream on; without it a reader of the tap would wait
        // forever.
        state->chunks.finish();
    }

    std::shared_ptr<DataChannel> inner_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

using TestSupport::childProcesses;
using TestSupport::openDescriptorCount;
using TestSupport::processExists;

} // namespace ProcessTestSupport
