/*
 * Presses the guide's buttons that can do nothing on Linux and checks that each press leaves one
 * error toast and one error line in the log. Every row names its button by a member function of
 * GuildView, which the test calls on a guide built over the fixture's window.
 */
#include "HostAppFixture.h"

#include <HostApp/GuildView.h>

#include <Support/NamedRow.h>

namespace {

using TestSupport::waitUntil;

struct UnavailableActionCase
{
    const char *name;
    void (GuildView::*press)();
    QString toast;
};

using TestSupport::PrintTo;

class UnavailableGuideAction : public HostAppTest, public testing::WithParamInterface<UnavailableActionCase>
{
};

// Linux has neither the system settings' addresses nor programs that restart the editor: a
// pressed button that can do nothing says so, and why, in the window's language; the log keeps
// the same line.
TEST_P(UnavailableGuideAction, SaysSoInAnErrorToastAndTheLog)
{
    // Declared before the guide, which gets only a plain pointer to it, so that the window is
    // destroyed last.
    const std::unique_ptr<MainView> window = makeWindow();
    GuildView guide(window.get(), toastRecorder());
    // Drops what building the window and the guide may have logged, since the log has to hold a
    // single line at the end.
    log->clear();

    (guide.*GetParam().press)();

    // Polls, so the toast may also arrive after the press has returned.
    ASSERT_TRUE(waitUntil([&] { return !toasts.empty(); }));
    ASSERT_EQ(toasts.size(), 1u);
    const auto &[text, type] = toasts.front();
    EXPECT_EQ(text, GetParam().toast);
    EXPECT_EQ(type, ToastType::error);
    const QList<TestSupport::CapturedLogEntry> lines = log->entries();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.front().message.contains(text)) << lines.front().message.toStdString();
    EXPECT_EQ(lines.front().type, Platform::OsLogType::Error);
}

INSTANTIATE_TEST_SUITE_P(HostApp, UnavailableGuideAction,
                         testing::Values(UnavailableActionCase{"AccessibilitySettings", &GuildView::openAccessibilitySettings,
                                                               QStringLiteral("无法打开辅助功能设置::本系统没有「系统设置」的页面")},
                                         UnavailableActionCase{"ExtensionSettings", &GuildView::openExtensionSettings,
                                                               QStringLiteral("无法打开扩展设置::本系统没有「系统设置」的页面")},
                                         UnavailableActionCase{"EditorRestart", &GuildView::restartXcode,
                                                               QStringLiteral("无法重启Xcode::本系统没有退出并重新打开「Xcode」的程序")}),
                         TestSupport::RowName());

} // namespace
