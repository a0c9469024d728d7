/*
 * Presses a copy button twice within one reset period and checks that both presses copy, while the
 * icon's reset stays timed from the first.
 */
#include <SharedUIComponents/CopyButton.h>

#include <Support/AwaitHelpers.h>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(CopyButton, eachPressCopiesAndTheFirstPressRestoresTheIconOnItsOwnSchedule)
{
    CopyButton button(1000ms);
    QSignalSpy copies(&button, &CopyButton::copyRequested);
    QSignalSpy icon(&button, &CopyButton::isCopiedChanged);
    button.press();
    EXPECT_TRUE(button.isCopied());
    EXPECT_EQ(copies.count(), 1);

    QElapsedTimer sinceSecondPress;
    QTimer::singleShot(600ms, &button, [&] {
        button.press();
        sinceSecondPress.start();
    });
    // The two changes are on at 0 ms and off at about 1000 ms, some 400 ms after the second press.
    ASSERT_TRUE(TestSupport::waitForSignals(icon, 2));
    EXPECT_FALSE(button.isCopied());
    EXPECT_EQ(copies.count(), 2);
    ASSERT_TRUE(sinceSecondPress.isValid());
    // A reset timed from the second press would come a whole second after it.
    EXPECT_LT(sinceSecondPress.elapsed(), 1000);
}
