/*
 * Sends key events to the update window and checks that it can be worked from the keyboard. The
 * fixture gives each test its own controller; a test shows one form of the window, waits until it
 * is exposed, walks the focus and presses a button. What came of it is read from the callback or
 * from isShown.
 */
#include <UpdateChecker/UpdateWindowController.h>

#include <Support/AwaitHelpers.h>
#include <Support/KeyboardWalk.h>

#include <QQuickWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <utility>

using TestSupport::waitUntil;
using TestSupport::walkFocus;

namespace {

// The update window driven by key events sent to it.
class UpdateWindowKeys : public ::testing::Test
{
protected:
    QQuickWindow &shownWindow()
    {
        QQuickWindow &window = *controller.window();
        EXPECT_TRUE(waitUntil([&] { return window.isExposed(); }));
        return window;
    }

    // Declared before the controller, so the directory is removed after the controller has gone.
    QTemporaryDir folder;
    UpdateWindowController controller;
};

} // namespace

TEST_F(UpdateWindowKeys, tabWalksTheOfferedVersionsButtonsAndSpacePressesLater)
{
    std::optional<std::pair<bool, QString>> outcome;
    controller.showNewVersion(QStringLiteral("2.0.0"), QUrl(QStringLiteral("http://127.0.0.1:9/update.tar.gz")),
                              folder.filePath(QStringLiteral("update.tar.gz")),
                              [&](bool success, const QString &message) { outcome.emplace(success, message); });
    QQuickWindow &window = shownWindow();
    // The third Tab wraps round to mainButton, so the single Backtab below lands on secondButton,
    // which Space then presses.
    EXPECT_EQ(walkFocus(window, 3).toStdString(), "mainButton, secondButton, mainButton");
    EXPECT_EQ(walkFocus(window, 1, Qt::Key_Backtab).toStdString(), "secondButton");
    QTest::keyClick(&window, Qt::Key_Space);
    EXPECT_EQ(outcome, std::make_pair(false, QStringLiteral("user cancel update")));
    EXPECT_FALSE(controller.isShown());
}

TEST_F(UpdateWindowKeys, returnPressesTheUpToDateWindowsOk)
{
    controller.showUpToDate(QStringLiteral("3.1.0"));
    QQuickWindow &window = shownWindow();
    EXPECT_EQ(walkFocus(window, 2).toStdString(), "okButton, okButton");
    QTest::keyClick(&window, Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return !controller.isShown(); }));
}
