/*
 * Checks the state behind the update window without showing a window. A table drives one test
 * through the statuses: each row starts from the same offer, applies its own step and compares the
 * status, button texts and enabled flag. Two plain tests cover the switch to the up-to-date form
 * and the rounding of the percent text.
 */
#include <UpdateChecker/UpdateWindowState.h>

#include <gtest/gtest.h>

#include <Support/NamedRow.h>

using UpdateChecker::InstallStatus;
using UpdateChecker::UpdateWindowState;

namespace {

struct StatusRow
{
    const char *name;
    // Runs after the test has offered 2.0.0, so a row holds just the calls that follow; "start"
    // needs none.
    std::function<void(UpdateWindowState &)> reach;
    InstallStatus status;
    QString buttonText;
    bool enabled;
    QString secondButton;
};

using TestSupport::PrintTo;

class WindowStatus : public ::testing::TestWithParam<StatusRow>
{
};

} // namespace

TEST_P(WindowStatus, showsTheRowsTextsButtonsAndEnabledState)
{
    UpdateWindowState state;
    state.offer(QStringLiteral("2.0.0"));
    GetParam().reach(state);
    // The steps leave the offer in place, so the flag and the version are the same for each row.
    EXPECT_TRUE(state.hasNewVersion());
    EXPECT_EQ(state.version(), QStringLiteral("2.0.0"));
    EXPECT_EQ(state.status(), GetParam().status);
    EXPECT_EQ(state.buttonText(), GetParam().buttonText);
    EXPECT_EQ(state.mainButtonEnabled(), GetParam().enabled);
    EXPECT_EQ(state.secondButtonText(), GetParam().secondButton);
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, WindowStatus,
    ::testing::Values(
        StatusRow{"start", [](UpdateWindowState &) {}, InstallStatus::start, QStringLiteral("安装新版本"), true, QStringLiteral("以后再说")},
        StatusRow{"downloading", [](UpdateWindowState &state) { state.applyProgress(QStringLiteral("42%")); }, InstallStatus::downloading,
                  QStringLiteral("正在下载...42%"), false, QString()},
        StatusRow{"downloadSuccess", [](UpdateWindowState &state) { state.finishDownload(true); }, InstallStatus::downloadSuccess,
                  QStringLiteral("下载成功，关闭应用安装更新"), true, QString()},
        StatusRow{"downloadFailed", [](UpdateWindowState &state) { state.finishDownload(false); }, InstallStatus::downloadFailed,
                  QStringLiteral("下载失败，检查网络后重试"), false, QStringLiteral("关闭")},
        // A new offer starts again from the start, whatever the previous one reached.
        StatusRow{"offeredAgain",
                  [](UpdateWindowState &state) {
                      state.finishDownload(false);
                      state.offer(QStringLiteral("2.0.0"));
                  },
                  InstallStatus::start, QStringLiteral("安装新版本"), true, QStringLiteral("以后再说")}),
    TestSupport::RowName());

TEST(UpdateWindowState, upToDateKeepsTheDownloadsStateAndNamesTheVersion)
{
    UpdateWindowState state;
    state.offer(QStringLiteral("2.0.0"));
    state.applyProgress(QStringLiteral("42%"));
    // Called in mid-download: the version goes from 2.0.0 to 3.1.0, while status and percent stay
    // as the progress call left them.
    state.showUpToDate(QStringLiteral("3.1.0"));
    EXPECT_FALSE(state.hasNewVersion());
    EXPECT_EQ(state.version(), QStringLiteral("3.1.0"));
    EXPECT_EQ(state.status(), InstallStatus::downloading);
    EXPECT_EQ(state.downloadPercent(), QStringLiteral("42%"));
}

TEST(UpdateWindowState, percentTextRoundsTheShareAndKeepsZeroForAnUnknownTotal)
{
    const struct
    {
        // A total of 0 or -1 gives 0% even with 5000 completed. Otherwise the share is rounded to
        // the nearest percent: 2 of 3 is 66.7 and reads 67%, 84 of 200 reads 42%.
        qint64 total;
        qint64 completed;
        const char *text;
    } rows[] = {
        {200, 84, "42%"}, {3, 2, "67%"}, {1000, 0, "0%"}, {1000, 1000, "100%"},
        {0, 5000, "0%"},  {-1, 5000, "0%"}, {-1, 0, "0%"},
    };
    for (const auto &row : rows)
        EXPECT_EQ(UpdateWindowState::percentText({row.total, row.completed}), QString::fromLatin1(row.text))
            << row.completed << " of " << row.total;
}
