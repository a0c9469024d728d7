/*
 * Checks the order, the end and the thread rules of a stream that a producer fills with yield and
 * one coroutine at a time empties with next. Consumers record what they take in a vector shared
 * with the test, which can look at it at any moment. A consumer that finds a value or the end
 * ready runs straight through. One that has to wait is resumed later on its own thread, so the
 * tests run pending resumptions or wait before they check.
 */
#include <LspService/LanguageServer/AsyncStream.h>
#include <LspService/LanguageServer/LinkUsageError.h>
#include <Support/AgentLinkSupport/LinkUsageChecks.h>
#include <Support/AgentLinkSupport/WorkerThread.h>
#include <Support/AwaitHelpers.h>
#include <Support/NamedRow.h>

#include <QCoro/QCoroTask>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using Stream = AsyncStream<int>;

// What a consumer took from the stream, the end included (as std::nullopt).
using Taken = std::shared_ptr<std::vector<std::optional<int>>>;

// Starts at once and runs on even when the caller drops the task, as several tests here do. Its
// copy of the shared pointer keeps the record alive; the stream is merely referenced and is asked
// again after a value, but not after the end.
QCoro::Task<void> consumeAll(Stream &stream, Taken taken)
{
    for (;;) {
        const std::optional<int> value = co_await stream.next();
        taken->push_back(value);
        if (!value)
            co_return;
    }
}

// Wraps one next as a task that a test can hold and await later. The body runs up to its first
// suspension within the call, so the request is already placed when the task is returned.
QCoro::Task<std::optional<int>> nextOf(Stream &stream)
{
    co_return co_await stream.next();
}

// Names the vector type for expected lists, since a bare braced list cannot be an argument of
// EXPECT_EQ.
std::vector<std::optional<int>> values(std::initializer_list<std::optional<int>> list)
{
    return list;
}

// A way the stream ends while its consumer waits or has values still to take.
struct Ending
{
    const char *name;
    std::function<void(std::unique_ptr<Stream> &)> end;
    // What the consumer takes after the values 1 and 2 were yielded and the stream ended.
    std::vector<std::optional<int>> takenAfterBufferedValues;
};

using TestSupport::PrintTo;

// finish leaves 1 and 2 to be taken before the end; cancel discards them, so the consumer gets the
// end at once.
const Ending endings[] = {
    {"Finish", [](std::unique_ptr<Stream> &stream) { stream->finish(); }, {1, 2, std::nullopt}},
    {"Cancel", [](std::unique_ptr<Stream> &stream) { stream->cancel(); }, {std::nullopt}},
};

} // namespace

TEST(AsyncStream, GivesTheValuesInOrderThenTheEndAndDropsLaterValues)
{
    Stream stream;
    stream.yield(1);
    stream.yield(2);
    stream.finish();
    stream.yield(3);
    EXPECT_TRUE(stream.hasEnded());

    const Taken taken = std::make_shared<std::vector<std::optional<int>>>();
    QCoro::Task<void> consumer = consumeAll(stream, taken);
    // Buffered values and the end are taken without waiting.
    EXPECT_TRUE(consumer.isReady());
    EXPECT_EQ(*taken, values({1, 2, std::nullopt}));
}

TEST(AsyncStream, AWaitingConsumerGoesOnFromTheEventLoopWithEveryValueInOrder)
{
    Stream stream;
    const Taken taken = std::make_shared<std::vector<std::optional<int>>>();
    // The stream is empty, so the consumer suspends and the call returns.
    consumeAll(stream, taken);

    stream.yield(1);
    // Not inside the producer's call.
    EXPECT_TRUE(taken->empty());
    stream.yield(2);
    stream.yield(3);
    resumePendingNow();
    EXPECT_EQ(*taken, values({1, 2, 3}));

    stream.yield(4);
    stream.finish();
    // This time the event loop does the resuming. The five entries are 1 to 4 and the end.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return taken->size() == 5; }));
    EXPECT_EQ(*taken, values({1, 2, 3, 4, std::nullopt}));
}

class AsyncStreamEnding : public testing::TestWithParam<Ending>
{
};

// Uses two streams per way of ending. The first has a consumer already waiting, which gets just
// the end either way; the second has 1 and 2 buffered before a consumer asks, and there finish and
// cancel differ. The 3 yielded after the end must not show up.
TEST_P(AsyncStreamEnding, EndsAWaitingConsumerAndDecidesTheFateOfBufferedValues)
{
    auto stream = std::make_unique<Stream>();
    const Taken waiting = std::make_shared<std::vector<std::optional<int>>>();
    consumeAll(*stream, waiting);
    GetParam().end(stream);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !waiting->empty(); }));
    EXPECT_EQ(*waiting, values({std::nullopt}));

    auto buffered = std::make_unique<Stream>();
    buffered->yield(1);
    buffered->yield(2);
    GetParam().end(buffered);
    buffered->yield(3);
    const Taken taken = std::make_shared<std::vector<std::optional<int>>>();
    consumeAll(*buffered, taken);
    EXPECT_EQ(*taken, GetParam().takenAfterBufferedValues);
}

INSTANTIATE_TEST_SUITE_P(Endings, AsyncStreamEnding, testing::ValuesIn(endings),
                         TestSupport::RowName());

TEST(AsyncStream, DestroyingItEndsAWaitingConsumer)
{
    auto stream = std::make_unique<Stream>();
    QCoro::Task<std::optional<int>> next = nextOf(*stream);
    // From here on the reference held by the waiting coroutine dangles, so its resumption must
    // deliver the end without touching the stream.
    stream.reset();
    EXPECT_EQ(TestSupport::await(std::move(next)), std::nullopt);
}

TEST(AsyncStream, ASecondNextWhileOneWaitsIsRefusedAndTheFirstKeepsWaiting)
{
    Stream stream;
    QCoro::Task<std::optional<int>> first = nextOf(stream);
    EXPECT_EQ(TestSupport::usageErrorOf([&] { return nextOf(stream); }), LinkUsageError::Kind::secondWaiter);

    stream.yield(7);
    EXPECT_EQ(TestSupport::await(std::move(first)), 7);
    // Once the first has its value, the next one may wait.
    QCoro::Task<std::optional<int>> second = nextOf(stream);
    stream.yield(8);
    EXPECT_EQ(TestSupport::await(std::move(second)), 8);
}

TEST(AsyncStream, CallsFromAnotherThreadAreRefusedAndLeaveItAsItWas)
{
    Stream stream;
    stream.yield(1);
    using TestSupport::usageErrorOf;
    const struct
    {
        const char *name;
        std::function<std::optional<LinkUsageError::Kind>(Stream &)> call;
    } calls[] = {
        {"yield", [](Stream &other) { return usageErrorOf([&] { other.yield(2); }); }},
        {"finish", [](Stream &other) { return usageErrorOf([&] { other.finish(); }); }},
        {"cancel", [](Stream &other) { return usageErrorOf([&] { other.cancel(); }); }},
        {"hasEnded", [](Stream &other) { return usageErrorOf([&] { (void)other.hasEnded(); }); }},
        {"next", [](Stream &other) { return usageErrorOf([&] { return nextOf(other); }); }},
    };
    for (const auto &entry : calls) {
        SCOPED_TRACE(entry.name);
        std::optional<LinkUsageError::Kind> refused;
        TestSupport::runOnPlainThread([&] { refused = entry.call(stream); });
        EXPECT_EQ(refused, LinkUsageError::Kind::wrongThread);
    }

    // The stream must still hold just its 1: a yield let through would have added 2, and a cancel
    // or a next would have taken the 1 away.
    stream.finish();
    const Taken taken = std::make_shared<std::vector<std::optional<int>>>();
    consumeAll(stream, taken);
    EXPECT_EQ(*taken, values({1, std::nullopt}));
}

TEST(AsyncStream, AConsumerOnAWorkerThreadGoesOnThere)
{
    TestSupport::WorkerThread worker;
    std::unique_ptr<Stream> stream;
    const Taken taken = std::make_shared<std::vector<std::optional<int>>>();
    QThread *resumedOn = nullptr;
    std::atomic<bool> done = false;
    worker.post([&] {
        // Made on the worker, because the stream refuses calls from a thread other than its own.
        stream = std::make_unique<Stream>();
        // Captures nothing and takes all it needs as parameters: the closure is gone after this
        // statement, while the coroutine runs on and keeps its parameters in its own frame.
        [](Stream &stream, Taken taken, QThread *&resumedOn, std::atomic<bool> &done) -> QCoro::Task<void> {
            co_await consumeAll(stream, taken);
            resumedOn = QThread::currentThread();
            // Set last, since the main thread reads the other results without a lock once it sees
            // this.
            done = true;
        }(*stream, taken, resumedOn, done);
    });
    worker.post([&] {
        stream->yield(1);
        stream->finish();
    });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return done.load(); }));
    EXPECT_EQ(*taken, values({1, std::nullopt}));
    EXPECT_EQ(resumedOn, worker.thread());
    std::atomic<bool> released = false;
    worker.post([&] {
        stream.reset();
        released = true;
    });
    EXPECT_TRUE(TestSupport::waitUntil([&] { return released.load(); }));
}

TEST(AsyncStream, AConsumerOnAThreadWithoutEventLoopIsRefusedAndEnds)
{
    bool ended = false;
    std::optional<LinkUsageError::Kind> refused;
    TestSupport::runOnPlainThread([&] {
        Stream stream;
        QCoro::Task<std::optional<int>> next = nextOf(stream);
        // Ready at once, as nothing on this thread could resume a suspended coroutine. The refusal
        // stays in the finished task until usageErrorOf takes it out.
        ended = next.isReady();
        refused = TestSupport::usageErrorOf([&] { return std::move(next); });
    });
    EXPECT_TRUE(ended);
    EXPECT_EQ(refused, LinkUsageError::Kind::noEventLoop);
}
