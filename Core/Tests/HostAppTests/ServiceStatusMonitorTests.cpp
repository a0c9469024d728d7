/*
 * Tests the repeated check of the service, the start-up step that runs before it and the sign-in
 * restore that follows it. Most tests move a fake clock by hand: appear() runs the setup and then
 * starts the timer, so they wait for the clock to run before advancing it. Others await
 * checkServiceStatus() directly. Scripted replies decide what each check learns, and counting the
 * received calls shows which checks took place. The last test runs the real Qt timer.
 */
#include "HostAppFixture.h"

#include <HostApp/MainContainer.h>
#include <HostApp/RepeatingTimer.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>

#include <stdexcept>

namespace {

using namespace std::chrono_literals;
using TestSupport::await;
using TestSupport::waitUntil;

class StatusMonitor : public HostAppTest
{
};

// Takes the text by value, so the coroutine keeps its own copy.
QCoro::Task<void> setupFailingWith(QString text)
{
    throw std::runtime_error(text.toStdString());
    // Never reached, but it makes this function a coroutine. Without it the exception would leave
    // the call itself instead of being kept in the task until that is awaited.
    co_return;
}

QCoro::Task<void> succeedingSetup()
{
    co_return;
}

TEST_F(StatusMonitor, ChecksAtOnceAndEveryThreeSecondsUntilTheWindowGoes)
{
    serviceRuns();
    // Each check flips the answer, so every finished check shows.
    scriptService({{"getXPCServiceAccessibilityPermissionWithReply",
                    Json::array({{{"reply", {true}}}, {{"reply", {false}}}, {{"reply", {true}}}, {{"reply", {false}}}})}});
    auto window = makeWindow(&succeedingSetup);
    window->appear();
    ASSERT_TRUE(waitUntil([&] { return clock->running; }));
    EXPECT_EQ(clock->interval, 3000ms);

    // The first tick is due at zero, so the check comes at once and not after a full interval.
    clock->advanceTo(0ms);
    ASSERT_TRUE(waitUntil([&] { return window->status()->serviceIsAccess(); }));
    // One millisecond short of the second tick. With ticks at 0, 3000 and 6000 the service must
    // have been asked three times by the end.
    clock->advanceTo(2999ms);
    clock->advanceTo(3000ms);
    ASSERT_TRUE(waitUntil([&] { return !window->status()->serviceIsAccess(); }));
    clock->advanceTo(6000ms);
    ASSERT_TRUE(waitUntil([&] { return window->status()->serviceIsAccess(); }));
    EXPECT_EQ(callsOf("getXPCServiceAccessibilityPermissionWithReply"), 3u);

    window->disappear();
    // Many intervals pass at once here. Events are then processed so that a check started by
    // mistake would get its chance to reach the service.
    clock->advanceTo(60000ms);
    QCoreApplication::processEvents();
    EXPECT_EQ(callsOf("getXPCServiceAccessibilityPermissionWithReply"), 3u);
    EXPECT_EQ(clock->starts, 1);
}

TEST_F(StatusMonitor, ATickWhileACheckRunsIsSkipped)
{
    serviceRuns();
    // The first answer takes 300 real milliseconds, while the fake clock jumps to its next tick at
    // once, so that tick falls into the running check. The second answer differs, so a tick that
    // was not skipped would show.
    scriptService({{"getXPCServiceAccessibilityPermissionWithReply", Json::array({{{"delayMs", 300}, {"reply", {true}}}, {{"reply", {false}}}})}});
    auto window = makeWindow();
    window->appear();
    ASSERT_TRUE(waitUntil([&] { return clock->running; }));
    clock->advanceTo(0ms);
    // Waits until the first call has arrived, to be sure the check is under way before the next
    // tick.
    ASSERT_TRUE(service.waitForReceived("getXPCServiceAccessibilityPermissionWithReply"));
    clock->advanceTo(3000ms);
    // The older check's answer stands: the skipped tick asked nothing that could overwrite it.
    ASSERT_TRUE(waitUntil([&] { return window->status()->serviceIsAccess(); }));
    EXPECT_EQ(callsOf("getXPCServiceAccessibilityPermissionWithReply"), 1u);
    // Once the slow check is over, the next tick asks again and takes the second answer.
    clock->advanceTo(6000ms);
    ASSERT_TRUE(waitUntil([&] { return !window->status()->serviceIsAccess(); }));
}

TEST_F(StatusMonitor, AFailedPermissionCallClearsBothFlagsWithOneErrorLineAndStillProbesTheExtension)
{
    serviceRuns();
    registryPrints("  +  id(1.0)\n");
    scriptService({{"getXPCServiceAccessibilityPermissionWithReply",
                    Json::array({{{"reply", {true}}}, errorReply("permission lost")})}});
    auto window = makeWindow();
    // The first check succeeds and raises both flags, so that their clearing by the second can be
    // seen.
    await(window->status()->checkServiceStatus());
    EXPECT_TRUE(window->status()->serviceIsStart());
    EXPECT_TRUE(window->status()->serviceIsAccess());
    // Leaves only what the second check logs.
    log->clear();

    await(window->status()->checkServiceStatus());
    EXPECT_FALSE(window->status()->serviceIsStart());
    EXPECT_FALSE(window->status()->serviceIsAccess());
    EXPECT_TRUE(window->status()->extensionIsAdd());
    // The restore the first check started may add its debug line meanwhile.
    QList<TestSupport::CapturedLogEntry> entries = log->entries();
    entries.removeIf([](const TestSupport::CapturedLogEntry &entry) { return entry.type == Platform::OsLogType::Debug; });
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].category, "Client");
    EXPECT_TRUE(entries[0].message.contains("permission lost")) << entries[0].message.toStdString();
    EXPECT_TRUE(toasts.empty());
}

TEST_F(StatusMonitor, WhileRunningForPreviewsEveryCheckFindsNothingAndStillProbesTheExtension)
{
    serviceRuns();
    registryPrints("+ id");
    // Set for the whole process, so it is removed right after the check; later tests would
    // otherwise run as previews.
    qputenv("XCODE_RUNNING_FOR_PREVIEWS", "1");
    auto window = makeWindow();
    await(window->status()->checkServiceStatus());
    qunsetenv("XCODE_RUNNING_FOR_PREVIEWS");
    EXPECT_FALSE(window->status()->serviceIsStart());
    EXPECT_FALSE(window->status()->serviceIsAccess());
    EXPECT_TRUE(window->status()->extensionIsAdd());
    EXPECT_EQ(log->messagesContaining("RunningInPreview").size(), 1);
}

TEST_F(StatusMonitor, AServiceThatQuitsIsSeenAtTheNextCheck)
{
    auto window = windowWithService(true);
    EXPECT_TRUE(window->status()->serviceIsAccess());
    // The scripted reply still allows access, so the cleared start flag comes from the service
    // being gone.
    serviceStops();
    await(window->status()->checkServiceStatus());
    EXPECT_FALSE(window->status()->serviceIsStart());
}

TEST_F(StatusMonitor, ALaunchAgentFailureIsOneErrorToastAndTheChecksStillStart)
{
    auto window = makeWindow([] { return setupFailingWith(QStringLiteral("launch agent not installed")); });
    window->appear();
    ASSERT_TRUE(waitUntil([&] { return clock->running; }));
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0], Toast("launch agent not installed", ToastType::error));
    // Appearing again must neither repeat the failed setup, which would add a toast, nor start the
    // timer a second time.
    window->appear();
    QCoreApplication::processEvents();
    EXPECT_EQ(toasts.size(), 1u);
    EXPECT_EQ(clock->starts, 1);
}

// launchctl's output becomes the failure's text, as long as launchctl likes: the window shows its
// start, the log keeps it whole, once.
TEST_F(StatusMonitor, ALongLaunchAgentFailureShowsItsStartInTheWindowAndIsLoggedWhole)
{
    // 13 characters of prefix and 65536 of filling, 65549 in all.
    const QString failure = QStringLiteral("Load failed: ") + QString(64 * 1024, u'x');
    log->clear();
    MainContainer container([failure] { return setupFailingWith(failure); }, std::make_unique<FakeTimer>(clock));
    container.mainView()->appear();
    ASSERT_TRUE(waitUntil([&] { return clock->running; }));

    ASSERT_TRUE(waitUntil([&] { return shownToast(QStringLiteral("Load failed: ")).has_value(); }));
    // The window shows the first 120 characters, which are the prefix and 107 of the filling,
    // followed by an ellipsis.
    EXPECT_EQ(shownToast(QStringLiteral("Load failed: ")), failure.left(120) + QStringLiteral("…"));
    QList<TestSupport::CapturedLogEntry> lines = log->entries();
    // Keeps just the lines that hold the entire text, so a shortened line would not count and a
    // repeated one would make two.
    lines.removeIf([&](const TestSupport::CapturedLogEntry &line) { return !line.message.contains(failure); });
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines.front().type, Platform::OsLogType::Error);
}

TEST_F(StatusMonitor, TheRestoreRunsOnceAfterTheFirstCheckThatFindsTheService)
{
    // The replies are scripted while the service is not yet reported as running. The first check
    // therefore gets its permission answer but must not start the restore.
    scriptService({{"getXPCServiceAccessibilityPermissionWithReply", {{"reply", {true}}}},
                   {"loginFromLocalWithReply", {{"reply", {true, false, ""}}}},
                   {"getAccountWithReply", {{"reply", {"{\"userName\": \"ada\"}"}}}}});
    auto window = makeWindow();
    window->appear();
    ASSERT_TRUE(waitUntil([&] { return clock->running; }));
    clock->advanceTo(0ms);
    ASSERT_TRUE(service.waitForReceived("getXPCServiceAccessibilityPermissionWithReply"));
    ASSERT_TRUE(waitUntil([&] { return window->status()->serviceIsAccess(); }));
    EXPECT_EQ(callsOf("loginFromLocalWithReply"), 0u);

    // From here on the service is found, so the next tick's check sets off the restore: the local
    // login first, then the account, whose JSON gives the user name.
    serviceRuns();
    clock->advanceTo(3000ms);
    ASSERT_TRUE(service.waitForReceived("getAccountWithReply"));
    ASSERT_TRUE(waitUntil([&] { return window->userName() == "ada"; }));
    // Later checks that find the service restore nothing more.
    await(window->status()->checkServiceStatus());
    await(window->status()->checkServiceStatus());
    EXPECT_TRUE(window->status()->serviceIsStart());
    EXPECT_EQ(callsOf("loginFromLocalWithReply"), 1u);
}

TEST(QtRepeatingTimerTest, FiresAtOnceThenEveryIntervalAndNotAfterStop)
{
    QtRepeatingTimer timer;
    QElapsedTimer elapsed;
    std::vector<qint64> ticks;
    elapsed.start();
    timer.start(30ms, [&] { ticks.push_back(elapsed.elapsed()); });
    ASSERT_TRUE(waitUntil([&] { return ticks.size() >= 3; }));
    timer.stop();
    // Taken after the stop, as more than three ticks may have come by then.
    const size_t stopped = ticks.size();
    // Qt may fire a coarse timer up to 5 % early.
    EXPECT_GE(ticks[2] - ticks[0], 55);
    // Keeps the event loop going for more than three intervals, so a tick that outlived the stop
    // would be counted.
    QTimer later;
    later.setSingleShot(true);
    bool waited = false;
    QObject::connect(&later, &QTimer::timeout, [&] { waited = true; });
    later.start(100ms);
    ASSERT_TRUE(waitUntil([&] { return waited; }));
    EXPECT_EQ(ticks.size(), stopped);
}

} // namespace
