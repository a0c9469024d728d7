/*
 * Exercises OneShot, a slot that takes one outcome and hands it to a coroutine waiting on it.
 * Helper coroutines turn the wait into an Outcome, so that a value and an error compare the same
 * way. A test starts the waiter first, then settles or misuses the shot, and then lets the waiter
 * go on with resumePendingNow or waitUntil before it looks at the result. The later tests do the
 * same across threads, where calls must be refused without disturbing the slot.
 */
#include <LspService/LanguageServer/EventLoopResumption.h>
#include <LspService/LanguageServer/LinkUsageError.h>
#include <LspService/LanguageServer/OneShot.h>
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
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace {

// What a waiter got: a value or the text of an error.
using Outcome = std::variant<int, std::string>;

// Takes the shot by value: the copy lives in the coroutine's frame, so the slot is still there
// after a suspension, whatever became of the caller's object.
QCoro::Task<Outcome> outcomeOf(OneShot<int> shot)
{
    try {
        co_return co_await shot;
    } catch (const std::exception &error) {
        co_return std::string(error.what());
    }
}

QCoro::Task<int> valueOf(OneShot<int> shot)
{
    co_return co_await shot;
}

// The callers drop the returned task and read the result through the shared pointer, which the
// coroutine's own copy keeps alive.
QCoro::Task<void> recordOutcome(OneShot<int> shot, std::shared_ptr<std::optional<Outcome>> received)
{
    *received = co_await outcomeOf(shot);
}

// Passes on what resume or fail returns: true if this call settled the shot, false if an outcome
// already stood.
bool settle(OneShot<int> &shot, const Outcome &outcome)
{
    if (const int *value = std::get_if<int>(&outcome))
        return shot.resume(*value);
    return shot.fail(std::make_exception_ptr(std::runtime_error(std::get<std::string>(outcome))));
}

struct SettlingOrder
{
    const char *name;
    // Must not be empty, as the test reads front(): that outcome is expected to win and the rest
    // to be refused.
    std::vector<Outcome> outcomes;
};

using TestSupport::PrintTo;

const SettlingOrder settlingOrders[] = {
    {"TwoValues", {1, 2}},
    {"AValueThenAnError", {1, std::string("late")}},
    {"AnErrorThenAValue", {std::string("first"), 2}},
    {"TwoErrors", {std::string("first"), std::string("late")}},
};

} // namespace

class OneShotSettling : public testing::TestWithParam<SettlingOrder>
{
};

// With AValueThenAnError, resume(1) returns true, fail("late") returns false, and the waiter
// receives 1.
TEST_P(OneShotSettling, TheFirstOutcomeStandsAndReachesTheWaiterFromTheEventLoop)
{
    OneShot<int> shot;
    const auto received = std::make_shared<std::optional<Outcome>>();
    recordOutcome(shot, received);

    // Settled through a copy: copies share the slot.
    OneShot<int> copy = shot;
    const std::vector<Outcome> &outcomes = GetParam().outcomes;
    EXPECT_TRUE(settle(copy, outcomes.front()));
    for (size_t index = 1; index < outcomes.size(); ++index)
        EXPECT_FALSE(settle(copy, outcomes[index]));
    // Not inside the settling call: after the work that runs now.
    EXPECT_FALSE(received->has_value());

    resumePendingNow();
    EXPECT_EQ(*received, outcomes.front());

    // A waiter that comes once the outcome is there goes on at once.
    QCoro::Task<Outcome> late = outcomeOf(shot);
    ASSERT_TRUE(late.isReady());
    EXPECT_EQ(TestSupport::await(std::move(late)), outcomes.front());
}

INSTANTIATE_TEST_SUITE_P(Orders, OneShotSettling, testing::ValuesIn(settlingOrders),
                         TestSupport::RowName());

TEST(OneShot, CallsFromAnotherThreadAreRefusedAndLeaveItAsItWas)
{
    OneShot<int> shot;
    const auto received = std::make_shared<std::optional<Outcome>>();
    recordOutcome(shot, received);

    using TestSupport::usageErrorOf;
    // Each entry yields the kind of the usage error, or nothing if the call went through, which
    // would fail the comparison with wrongThread.
    const struct
    {
        const char *name;
        std::function<std::optional<LinkUsageError::Kind>(OneShot<int> &)> call;
    } calls[] = {
        {"resume", [](OneShot<int> &other) { return usageErrorOf([&] { other.resume(1); }); }},
        {"fail", [](OneShot<int> &other) { return usageErrorOf([&] { other.fail(std::make_exception_ptr(std::runtime_error("elsewhere"))); }); }},
        {"co_await", [](OneShot<int> &other) { return usageErrorOf([&] { return valueOf(other); }); }},
    };
    for (const auto &entry : calls) {
        SCOPED_TRACE(entry.name);
        std::optional<LinkUsageError::Kind> refused;
        TestSupport::runOnPlainThread([&] { refused = entry.call(shot); });
        EXPECT_EQ(refused, LinkUsageError::Kind::wrongThread);
    }

    // Had a refused call queued the waiter, it would go on here. That resume(2) still returns true
    // shows that the slot stayed unsettled.
    resumePendingNow();
    EXPECT_FALSE(received->has_value());
    EXPECT_TRUE(shot.resume(2));
    EXPECT_TRUE(TestSupport::waitUntil([&] { return received->has_value(); }));
    EXPECT_EQ(*received, Outcome(2));
}

TEST(OneShot, AWaiterOnAWorkerThreadGoesOnThereAndTheOtherThreadsCallIsRefused)
{
    TestSupport::WorkerThread worker;
    // Empty until the worker fills it, so that the shot is both created and awaited on the
    // worker's thread.
    std::optional<OneShot<int>> shot;
    std::atomic<bool> waiting = false;
    std::atomic<bool> done = false;
    Outcome received;
    QThread *resumedOn = nullptr;
    worker.post([&] {
        shot.emplace();
        // Everything comes in as a parameter, not a capture: captures would live in the temporary
        // lambda, which is gone once this statement ends, while the coroutine is still suspended.
        [](OneShot<int> shot, Outcome &received, QThread *&resumedOn, std::atomic<bool> &done) -> QCoro::Task<void> {
            received = co_await outcomeOf(shot);
            resumedOn = QThread::currentThread();
            // Set last: the main thread reads the two plain variables above only after it has seen
            // this atomic.
            done = true;
        }(*shot, received, resumedOn, done);
        // The coroutine has run up to its wait by now, so the main thread finds a filled optional
        // and a waiter in place.
        waiting = true;
    });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return waiting.load(); }));

    // The main thread may not settle it: its waiter would go on here, racing with its own thread.
    EXPECT_EQ(TestSupport::usageErrorOf([&] { shot->resume(1); }), LinkUsageError::Kind::wrongThread);
    resumePendingNow();
    EXPECT_FALSE(done);

    worker.post([&] { shot->resume(2); });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return done.load(); }));
    EXPECT_EQ(received, Outcome(2));
    EXPECT_EQ(resumedOn, worker.thread());
}

TEST(OneShot, AWaiterOnAThreadWithoutEventLoopIsRefusedAndEnds)
{
    bool ended = false;
    std::optional<LinkUsageError::Kind> refused;
    TestSupport::runOnPlainThread([&] {
        OneShot<int> shot;
        QCoro::Task<int> waiter = valueOf(shot);
        // Read before anything awaits the task: the waiter must have ended by itself, as no event
        // loop here could resume it later.
        ended = waiter.isReady();
        refused = TestSupport::usageErrorOf([&] { return std::move(waiter); });
    });
    EXPECT_TRUE(ended);
    EXPECT_EQ(refused, LinkUsageError::Kind::noEventLoop);
}
