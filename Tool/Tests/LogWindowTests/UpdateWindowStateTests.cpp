/*
 * Checks the state behind the log window without a window: the numbered log text, the limit of 300
 * entries, the entries' identifiers and the temporary copied caption. Adding entries is checked
 * directly after the call; only the caption's return needs a wait, since it depends on a timer.
 */
#include <LogWindow/UpdateWindowState.h>

#include <Support/AwaitHelpers.h>

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using LogWindow::UpdateWindowState;

TEST(UpdateWindowState, logTextNumbersEntriesAndSeparatesThemWithABlankLine)
{
    UpdateWindowState state;
    EXPECT_EQ(state.logText(), QString());
    state.addLog(QStringLiteral("a"));
    EXPECT_EQ(state.logText(), QStringLiteral("1. a"));
    state.addLog(QStringLiteral("b"));
    EXPECT_EQ(state.logText(), QStringLiteral("1. a\n\n2. b"));
}

TEST(UpdateWindowState, keepsTheNewest300Entries)
{
    UpdateWindowState state;
    QSignalSpy changes(&state, &UpdateWindowState::logsChanged);
    for (int i = 1; i <= 301; ++i)
        state.addLog(QString::number(i));

    ASSERT_EQ(state.logs().size(), 300);
    EXPECT_EQ(state.logs().front().message, QStringLiteral("2"));
    EXPECT_EQ(state.logs().back().message, QStringLiteral("301"));
    // Numbers count positions in the kept list, so once "1" is dropped the entry "2" is shown as
    // number 1.
    EXPECT_TRUE(state.logText().startsWith(QStringLiteral("1. 2\n\n2. 3\n\n")));
    EXPECT_EQ(changes.count(), 301);

    // Two entries added in one call give one signal, 301 + 1 = 302. The list would hold "2" to
    // "303", which is 302 entries, so "2" and "3" go and "4" is the front.
    state.addLogs({QStringLiteral("302"), QStringLiteral("303")});
    ASSERT_EQ(state.logs().size(), 300);
    EXPECT_EQ(state.logs().front().message, QStringLiteral("4"));
    EXPECT_EQ(changes.count(), 302);
}

TEST(UpdateWindowState, everyEntryGetsItsOwnIdentifier)
{
    UpdateWindowState state;
    state.addLogs({QStringLiteral("same"), QStringLiteral("same")});
    // Equal messages added in the same call must still be told apart by identifier.
    EXPECT_NE(state.logs()[0].id, state.logs()[1].id);
    EXPECT_FALSE(state.logs()[0].id.isNull());
}

TEST(UpdateWindowState, copyShowsTheCopiedCaptionUntilTheDelayHasPassed)
{
    UpdateWindowState state(30ms);
    int copies = 0;
    state.setOnCopy([&] { ++copies; });
    QSignalSpy captions(&state, &UpdateWindowState::copyDescribeChanged);
    EXPECT_EQ(state.copyDescribe(), QStringLiteral("复制"));

    state.pressCopy();
    // The callback has run by the time pressCopy returns, and once only.
    EXPECT_EQ(copies, 1);
    EXPECT_EQ(state.copyDescribe(), QStringLiteral("复制成功"));

    // One signal for the copied caption and one for its return after the 30 ms.
    ASSERT_TRUE(TestSupport::waitForSignals(captions, 2));
    EXPECT_EQ(state.copyDescribe(), QStringLiteral("复制"));
}
