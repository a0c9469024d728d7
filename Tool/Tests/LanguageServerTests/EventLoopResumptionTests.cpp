#include <LspService/LanguageServer/EventLoopResumption.h>
#include <LspService/LanguageServer/LinkUsageError.h>
#include <LspService/LanguageServer/OneShot.h>
#include <Support/AgentLinkSupport/LinkUsageChecks.h>
#include <Support/AgentLinkSupport/TaskDeadline.h>
#include <Support/AgentLinkSupport/WorkerThread.h>
#include <Support/AwaitHelpers.h>
#include <Support/NamedRow.h>

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QEventLoop>
#include <QMutex>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

using namespace std::chrono_literals;

namespace {

using Trace = std::shared_ptr<QStringList>;

QCoro::Task<void> traceAfterCurrentWork(Trace trace, QString name, std::function<void()> then = {})
{
    co_await AfterCurrentWork{};
    trace->append(name);
    if (then)
        then();
}

QCoro::Task<void> awaitShot(OneShot<bool> shot)
{
    co_await shot;
}

// An event loop that a resumption runs inside itself and that returns once the task has ended
// (true) or the time-out has passed (false).
struct NestedLoop
{
    const char *name;
    std::function<bool(QCoro::Task<void>)> runUntilEnded;
};

using TestSupport::PrintTo;

const NestedLoop nestedLoops[] = {
    // A QEventLoop, as a modal dialog runs.
    {"TestAwait",
     [](QCoro::Task<void> task) {
         try {
             TestSupport::await(std::move(task), 5s);
             return true;
         } catch (const TestSupport::TimedOut &) {
             return false;
         }
     }},
    {"QCoroWaitFor", [](QCoro::Task<void> task) { return QCoro::waitFor(TestSupport::endsWithin(std::move(task), 5s)); }},
};

QCoro::Task<void> runNestedLoopAfterCurrentWork(NestedLoop loop, OneShot<bool> awaited, std::shared_ptr<std::optional<bool>> served)
{
    co_await AfterCurrentWork{};
    *served = loop.runUntilEnded(awaitShot(awaited));
}

// Tells the loop to quit from a timer, then ends from a resumption: a nested loop that waits for
// it takes a turn more after the quit and ends inside the pass, which takes the wake-ups.
QCoro::Task<void> quitThenEndAfterCurrentWork(QEventLoop &loop)
{
    co_await QCoro::sleepFor(1ms);
    loop.quit();
    co_await AfterCurrentWork{};
}

// Qt's warnings while it is alive, from any thread.
class QtWarningCapture
{
public:
    QtWarningCapture()
    {
        const QMutexLocker locker(&mutex_);
        warnings_.clear();
        previous_ = qInstallMessageHandler(&QtWarningCapture::handle);
    }
    ~QtWarningCapture() { qInstallMessageHandler(previous_); }

    // One per line.
    static std::string warnings()
    {
        const QMutexLocker locker(&mutex_);
        return warnings_.join(u'\n').toStdString();
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        if (type == QtDebugMsg || type == QtInfoMsg)
            return;
        const QMutexLocker locker(&mutex_);
        warnings_.append(message);
    }

    static inline QMutex mutex_;
    static inline QStringList warnings_;
    QtMessageHandler previous_;
};

} // namespace

TEST(EventLoopResumption, RunsResumptionsInOrderAfterTheCurrentWorkAndEndOfPassWorkAfterThem)
{
    const Trace trace = std::make_shared<QStringList>();
    ASSERT_TRUE(atEndOfPass([trace] {
        trace->append("end 1");
        traceAfterCurrentWork(trace, "asked by end 1");
        atEndOfPass([trace] { trace->append("end 2"); });
    }));
    traceAfterCurrentWork(trace, "A", [trace] { traceAfterCurrentWork(trace, "asked by A"); });
    traceAfterCurrentWork(trace, "B");
    trace->append("current work");
    EXPECT_EQ(*trace, QStringList({"current work"}));

    resumePendingNow();
    EXPECT_EQ(*trace, QStringList({"current work", "A", "B", "asked by A", "end 1", "asked by end 1", "end 2"}));

    // Without a call, the event loop runs them on its own.
    traceAfterCurrentWork(trace, "C");
    EXPECT_TRUE(TestSupport::waitUntil([&] { return trace->size() == 8; }));
    EXPECT_EQ(trace->last(), "C");
}

class NestedEventLoop : public testing::TestWithParam<NestedLoop>
{
};

TEST_P(NestedEventLoop, InsideAResumptionServesTheResumptionsAskedForAfterIt)
{
    // Both are asked for in one pass; the first one's nested loop waits for the second.
    OneShot<bool> secondRan;
    const auto served = std::make_shared<std::optional<bool>>();
    runNestedLoopAfterCurrentWork(GetParam(), secondRan, served);
    [](OneShot<bool> shot) -> QCoro::Task<void> {
        co_await AfterCurrentWork{};
        shot.resume(true);
    }(secondRan);

    ASSERT_TRUE(TestSupport::waitUntil([&] { return served->has_value(); }, 10s));
    EXPECT_TRUE(**served);
}

INSTANTIATE_TEST_SUITE_P(Loops, NestedEventLoop, testing::ValuesIn(nestedLoops),
                         TestSupport::RowName());

TEST(EventLoopResumption, ALoopQuitFromTheNestedLoopOfOneOfItsResumptionsReturns)
{
    QEventLoop outer;
    // Only for the failure: the loop would otherwise wait for whatever event comes next.
    QTimer::singleShot(5s, &outer, [&outer] { outer.exit(1); });
    [](QEventLoop &outer) -> QCoro::Task<void> {
        co_await AfterCurrentWork{};
        QCoro::waitFor(quitThenEndAfterCurrentWork(outer));
    }(outer);
    EXPECT_EQ(outer.exec(), 0);
}

TEST(EventLoopResumption, AWorkerThreadsOwnLoopResumesItsCoroutines)
{
    const QtWarningCapture qtWarnings;
    QThread *resumedOn = nullptr;
    QThread *endOfPassOn = nullptr;
    std::atomic<bool> done = false;
    {
        TestSupport::WorkerThread worker;
        worker.post([&] {
            // The end-of-pass work runs after the resumption.
            atEndOfPass([&] {
                endOfPassOn = QThread::currentThread();
                done = true;
            });
            [](QThread *&resumedOn) -> QCoro::Task<void> {
                co_await AfterCurrentWork{};
                resumedOn = QThread::currentThread();
            }(resumedOn);
        });
        ASSERT_TRUE(TestSupport::waitUntil([&] { return done.load(); }));
        EXPECT_EQ(resumedOn, worker.thread());
        EXPECT_EQ(endOfPassOn, worker.thread());
    }
    EXPECT_EQ(QtWarningCapture::warnings(), "");
}

TEST(EventLoopResumption, ACoroutineOnAThreadWithoutEventLoopIsRefusedInsteadOfLeftSuspended)
{
    std::optional<LinkUsageError::Kind> refused;
    bool ended = false;
    bool endOfPassAccepted = true;
    TestSupport::runOnPlainThread([&] {
        QCoro::Task<void> task = traceAfterCurrentWork(std::make_shared<QStringList>(), "never");
        ended = task.isReady();
        refused = TestSupport::usageErrorOf([&task] { return std::move(task); });
        endOfPassAccepted = atEndOfPass([] {});
    });
    EXPECT_TRUE(ended);
    EXPECT_EQ(refused, LinkUsageError::Kind::noEventLoop);
    // The caller learns that nothing will run the work and does it at once.
    EXPECT_FALSE(endOfPassAccepted);
}
