/*
 * Checks that a guard lets one coroutine run go at a time: start() returns true when it launches
 * the run it is given, and false while an earlier one is still suspended. A promise holds the
 * gated run open, so the test decides when it ends. The runs report through pointers to the test's
 * own locals.
 */
#include <Utils/OneRunAtATime.h>

#include <Support/AwaitHelpers.h>
#include <Support/CapturingLogSink.h>

#include <QCoro/QCoroFuture>
#include <QPromise>

#include <stdexcept>

namespace {

using TestSupport::waitUntil;

// A run that lasts until the test finishes the promise.
QCoro::Task<void> gatedRun(QFuture<void> gate, int *runs, bool *ended)
{
    // Counted before the first suspension, so the count already includes this run when start()
    // returns.
    ++*runs;
    co_await gate;
    *ended = true;
}

QCoro::Task<void> quickRun(int *runs)
{
    ++*runs;
    co_return;
}

QCoro::Task<void> failingRun()
{
    throw std::runtime_error("the check failed");
    // Never reached, but without it this would be no coroutine, and the exception would leave the
    // call itself instead of ending up in the task.
    co_return;
}

TEST(OneRunAtATime, ATickWhileTheLastRunIsUnderWayIsSkipped)
{
    OneRunAtATime guard;
    QPromise<void> gate;
    gate.start();
    int runs = 0;
    bool ended = false;
    EXPECT_TRUE(guard.start([&] { return gatedRun(gate.future(), &runs, &ended); }));
    EXPECT_FALSE(guard.start([&] { return quickRun(&runs); }));
    EXPECT_EQ(runs, 1);

    gate.finish();
    ASSERT_TRUE(waitUntil([&] { return ended; }));
    // A quick run ends within start(), so the next start is accepted at once: 1 gated run and 2
    // quick ones make 3.
    EXPECT_TRUE(guard.start([&] { return quickRun(&runs); }));
    EXPECT_TRUE(guard.start([&] { return quickRun(&runs); }));
    EXPECT_EQ(runs, 3);
}

TEST(OneRunAtATime, ARunThatThrowsIsLoggedAtTheCallersSiteAndFreesTheWay)
{
    TestSupport::ScopedLogCapture log;
    OneRunAtATime guard;
    EXPECT_TRUE(guard.start(&failingRun));
    const QStringList lines = log->messagesContaining(QStringLiteral("the check failed"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.front().contains(QStringLiteral("OneRunAtATimeTests.cpp"))) << lines.front().toStdString();

    int runs = 0;
    EXPECT_TRUE(guard.start([&] { return quickRun(&runs); }));
    EXPECT_EQ(runs, 1);
}

TEST(OneRunAtATime, TheGuardMayGoBeforeItsRunEnds)
{
    auto guard = std::make_unique<OneRunAtATime>();
    QPromise<void> gate;
    gate.start();
    int runs = 0;
    bool ended = false;
    guard->start([&] { return gatedRun(gate.future(), &runs, &ended); });
    // The run is still suspended at its gate here.
    guard.reset();
    gate.finish();
    EXPECT_TRUE(waitUntil([&] { return ended; }));
}

} // namespace
