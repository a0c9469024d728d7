#pragma once

#include <LspService/LanguageServer/DataChannel.h>
#include <LspService/LanguageServer/OneShot.h>

#include <QByteArray>
#include <QList>

#include <nlohmann/json.hpp>

#include <deque>
#include <exception>
#include <functional>
#include <memory>

namespace TestSupport {

// A data channel held in memory: the session's end is channel(); the test plays the agent's end
// through the pair, message by message and byte for byte. Writes succeed at once unless the test
// makes them fail or holds them.
class InMemoryChannelPair
{
public:
    InMemoryChannelPair();

    // The session's end.
    std::shared_ptr<DataChannel> channel() const;
    // True once every channel() handed out is gone (its session and the session's tasks ended).
    bool channelReleased() const;

    // The agent sends one whole message (any bytes).
    void send(const QByteArray &message) const;
    void send(const nlohmann::json &message) const;
    // The agent's output ends.
    void closeOutput() const;

    // The messages the session wrote successfully, in order.
    QList<QByteArray> written() const;
    QList<nlohmann::json> writtenJson() const;
    // Called with every message as soon as it has been written (an echoing agent answers here).
    void setWriteObserver(std::function<void(const QByteArray &)> observer) const;

    // Every later write throws the error; a null error makes writes succeed again.
    void failWrites(std::exception_ptr error) const;
    // While held, writes wait until the test releases them, oldest first.
    void holdWrites(bool hold) const;
    qsizetype heldWriteCount() const;
    // Completes the oldest held write: written when failure is null, else failed with it.
    void releaseHeldWrite(std::exception_ptr failure = nullptr) const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace TestSupport
