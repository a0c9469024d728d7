/*
 * Drives the log window through its controller: showing it, adding entries, copying, closing and
 * showing it again. Lines go into a LogsManager, showWindow copies its list into the window state,
 * and the tests read that state back. Results of showing, closing and copying are polled with
 * waitUntil, because they need not be there when the call returns; addLog is checked at once.
 */
#include <LogWindow/LogWindowController.h>

#include <Support/AwaitHelpers.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QScreen>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using TestSupport::waitUntil;

namespace {

class LogWindowControllerTest : public ::testing::Test
{
protected:
    QStringList windowMessages()
    {
        QStringList messages;
        for (const LogEntry &entry : controller.windowState().logs())
            messages.append(entry.message);
        return messages;
    }

    // Declared ahead of the controller, which is built from it and is therefore destroyed first.
    LogsManager logs;
    LogWindowController controller{logs, 20ms};
};

} // namespace

TEST_F(LogWindowControllerTest, showWindowAddsACopyOfTheInMemoryListEachTime)
{
    for (const char *line : {"one", "two", "three"})
        logs.add(QString::fromUtf8(line));
    const QList<LogEntry> kept = logs.logsTemp();

    controller.showWindow();
    controller.showWindow();
    // Has to stop the test on failure, because the loop below indexes six entries.
    ASSERT_TRUE(waitUntil([&] { return controller.windowState().logs().size() == 6; }));

    const QStringList messages = windowMessages();
    for (qsizetype i = 0; i < 6; ++i)
        EXPECT_EQ(messages[i], kept[i % 3].message);
    // The copied entry has an identifier of its own, which keeps the two copies of a line
    // distinct.
    EXPECT_NE(controller.windowState().logs()[0].id, kept[0].id);
    EXPECT_TRUE(controller.window()->isVisible());
}

TEST_F(LogWindowControllerTest, addLogKeepsTheNewest300)
{
    for (int i = 1; i <= 301; ++i)
        controller.addLog(QString::number(i));
    ASSERT_EQ(controller.windowState().logs().size(), 300);
    // With 301 entries added, "1" is the one dropped and "2" becomes the front.
    EXPECT_EQ(controller.windowState().logs().front().message, QStringLiteral("2"));
}

TEST_F(LogWindowControllerTest, copyPutsTheLogTextOnTheClipboard)
{
    // A known text to start from, so the wait below can tell that the copy has arrived.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    controller.addLog(QStringLiteral("a"));
    controller.addLog(QStringLiteral("b"));

    controller.windowState().pressCopy();
    ASSERT_TRUE(waitUntil([] { return QGuiApplication::clipboard()->text() != QStringLiteral("before"); }));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("1. a\n\n2. b"));
}

TEST_F(LogWindowControllerTest, closedWindowShowsAgainWithItsEarlierEntries)
{
    logs.add(QStringLiteral("first"));
    controller.showWindow();
    ASSERT_TRUE(waitUntil([&] { return controller.windowState().logs().size() == 1; }));
    // Kept to prove later that closing hides this window and that the next show brings back the
    // same object.
    QQuickWindow *shown = controller.window();
    ASSERT_TRUE(shown->isVisible());
    const QUuid firstId = controller.windowState().logs()[0].id;

    controller.windowState().pressClose();
    ASSERT_TRUE(waitUntil([&] { return !shown->isVisible(); }));

    logs.add(QStringLiteral("second"));
    controller.showWindow();
    ASSERT_TRUE(waitUntil([&] { return shown->isVisible(); }));
    EXPECT_EQ(controller.window(), shown);
    // One entry from the first show, plus "first" and "second" from the second show, which copies
    // the whole list again.
    ASSERT_EQ(controller.windowState().logs().size(), 3);
    EXPECT_EQ(controller.windowState().logs()[0].id, firstId);
    // Compared by its ending, because the stored message has a prefix before the text that was
    // added.
    EXPECT_TRUE(windowMessages()[1].endsWith(QStringLiteral(" - first")));
    EXPECT_TRUE(windowMessages()[2].endsWith(QStringLiteral(" - second")));
}

TEST_F(LogWindowControllerTest, closeBeforeTheWindowWasBuiltBuildsItCentredAndHidesIt)
{
    // Nothing has been shown yet, and the window must still exist afterwards, hidden.
    controller.closeWindow();

    QQuickWindow *window = controller.window();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->size(), QSize(1200, 600));
    // Compared as QRectF because the integer centre of an even-sized rectangle is rounded: for
    // 1200 by 600 at the origin it is (599, 299), not (600, 300).
    EXPECT_EQ(QRectF(window->geometry()).center(), QRectF(window->screen()->availableGeometry()).center());
    EXPECT_TRUE(window->flags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(window->flags().testFlag(Qt::WindowStaysOnTopHint));
}
