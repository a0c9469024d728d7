/*
 * Joins a test and a session through one shared State instead of a real transport. Messages sent
 * by the test go into the incoming stream; the channel's writes pass the failure and hold
 * settings, then land in the written list and reach the observer. There is no lock around the
 * State.
 */
#include "InMemoryChannelPair.h"

namespace TestSupport {

struct InMemoryChannelPair::State
{
    AsyncStream<QByteArray> incoming;
    QList<QByteArray> written;
    std::function<void(const QByteArray &)> observer;
    std::exception_ptr writeFailure;
    bool holdWrites = false;
    std::deque<OneShot<bool>> heldWrites;
};

namespace {

class InMemoryDataChannel : public DataChannel
{
public:
    explicit InMemoryDataChannel(std::shared_ptr<InMemoryChannelPair::State> state) : state_(std::move(state)) {}

    // Every message is handed over at once: there is no wake-up of the peer to save.
    QCoro::Task<void> write(QByteArray message, Delivery = Delivery::prompt) override { return writeTo(state_, std::move(message)); }
    AsyncStream<QByteArray> &incoming() override { return state_->incoming; }

private:
    // Static, with the state passed by value: a suspended write keeps the State alive even when
    // its channel object is gone, and so also counts in channelReleased().
    static QCoro::Task<void> writeTo(std::shared_ptr<InMemoryChannelPair::State> state, QByteArray message)
    {
        // Checked before the hold, so an error set later does not touch a write that is already
        // held.
        if (state->writeFailure)
            std::rethrow_exception(state->writeFailure);
        if (state->holdWrites) {
            OneShot<bool> release;
            state->heldWrites.push_back(release);
            // A failed release throws here, so the message is neither recorded nor shown to the
            // observer.
            co_await release;
        }
        // Recorded first, so the observer already finds the message in written().
        state->written.append(message);
        if (state->observer)
            state->observer(message);
    }

    std::shared_ptr<InMemoryChannelPair::State> state_;
};

} // namespace

InMemoryChannelPair::InMemoryChannelPair() : state_(std::make_shared<State>()) {}

std::shared_ptr<DataChannel> InMemoryChannelPair::channel() const
{
    return std::make_shared<InMemoryDataChannel>(state_);
}

bool InMemoryChannelPair::channelReleased() const
{
    // The pair's own reference is the one that remains.
    return state_.use_count() == 1;
}

void InMemoryChannelPair::send(const QByteArray &message) const
{
    state_->incoming.yield(message);
}

void InMemoryChannelPair::send(const nlohmann::json &message) const
{
    send(QByteArray::fromStdString(message.dump()));
}

void InMemoryChannelPair::closeOutput() const
{
    state_->incoming.finish();
}

QList<QByteArray> InMemoryChannelPair::written() const
{
    return state_->written;
}

QList<nlohmann::json> InMemoryChannelPair::writtenJson() const
{
    QList<nlohmann::json> messages;
    // Throws on a written message that is not valid JSON.
    for (const QByteArray &message : state_->written)
        messages.append(nlohmann::json::parse(message.begin(), message.end()));
    return messages;
}

void InMemoryChannelPair::setWriteObserver(std::function<void(const QByteArray &)> observer) const
{
    state_->observer = std::move(observer);
}

void InMemoryChannelPair::failWrites(std::exception_ptr error) const
{
    state_->writeFailure = std::move(error);
}

void InMemoryChannelPair::holdWrites(bool hold) const
{
    // Ending the hold frees later writes only; those in the queue still need releaseHeldWrite(),
    // and newer ones can overtake them.
    state_->holdWrites = hold;
}

qsizetype InMemoryChannelPair::heldWriteCount() const
{
    return qsizetype(state_->heldWrites.size());
}

void InMemoryChannelPair::releaseHeldWrite(std::exception_ptr failure) const
{
    if (state_->heldWrites.empty())
        return;
    OneShot<bool> release = state_->heldWrites.front();
    // Taken off the queue before it is resumed, so code that runs on the release no longer counts
    // it.
    state_->heldWrites.pop_front();
    if (failure)
        release.fail(failure);
    else
        release.resume(true);
}

} // namespace TestSupport
