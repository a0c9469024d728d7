/*
 * Checks the height a scroll view asks for, with the workaround flag on and off. The fixture keeps
 * the flag in the shared user defaults. Tests either show generated QML rows bound to a
 * CustomScrollView or report a content height to it directly. With the flag on, a measure arrives
 * through the event loop, so those checks wait for it.
 */
#include <Support/ViewHarness.h>
#include <Support/NamedRow.h>

#include <SharedUIComponents/CustomScrollView.h>

#include <Preferences/SharedUserDefaults.h>

#include <gtest/gtest.h>

using TestSupport::waitUntil;

namespace {

// Rows of the given heights in a scroll view.
QByteArray rowsOf(const QList<int> &heights)
{
    QByteArray rows;
    for (int height : heights)
        rows += "Rectangle { width: 50; height: " + QByteArray::number(height) + " }\n";
    return "import QtQuick\nimport Navello.SharedUIComponents\nCustomScrollViewView {\n" + rows + "}\n";
}

class CustomScrollViewTest : public ::testing::Test
{
protected:
    void SetUp() override { setFlag(true); }
    // The defaults outlive the fixture, so the key is removed to keep one test's flag from
    // reaching the next.
    void TearDown() override { sharedUserDefaults()->setValueForKey(std::nullopt, flagKey); }

    static void setFlag(bool on) { sharedUserDefaults()->setValueForKey(QVariant(on), flagKey); }

    double idealHeightFor(const QList<int> &heights)
    {
        EXPECT_TRUE(harness.show(rowsOf(heights), {{QStringLiteral("scrollView"), QVariant::fromValue(&scrollView)}}));
        return harness.root->implicitHeight();
    }

    static inline const QString flagKey = QStringLiteral("FeatureFlag-UseCustomScrollViewWorkaround");
    // Declared before the harness and so destroyed after it, because the harness's view refers to
    // this object.
    CustomScrollView scrollView;
    ViewHarness harness;
};

} // namespace

struct HeightCase
{
    const char *name;
    QList<int> rows;
    double idealHeight;
};

using TestSupport::PrintTo;

class CustomScrollViewHeights : public CustomScrollViewTest, public ::testing::WithParamInterface<HeightCase>
{
};

TEST_P(CustomScrollViewHeights, areTheContentsButAtLeastTen)
{
    const HeightCase &example = GetParam();
    // The returned height is ignored, as the measure may not have taken effect yet; the wait below
    // reads it afresh.
    idealHeightFor(example.rows);
    EXPECT_TRUE(waitUntil([&] { return harness.root->implicitHeight() == example.idealHeight; }))
        << harness.root->implicitHeight();
}

INSTANTIATE_TEST_SUITE_P(Cases, CustomScrollViewHeights,
                         ::testing::Values(HeightCase{"shortContent", {4}, 10}, HeightCase{"tallContent", {300}, 300},
                                           HeightCase{"rowsAddUp", {20, 20, 20}, 60}, HeightCase{"emptyContent", {}, 10}),
                         TestSupport::RowName());

TEST_F(CustomScrollViewTest, aNewMeasureTakesEffectOneTurnLater)
{
    scrollView.reportContentHeight(300);
    // Still the initial 10, because the report is not applied within the call.
    EXPECT_EQ(scrollView.idealHeight(), 10);
    EXPECT_TRUE(waitUntil([&] { return scrollView.idealHeight() == 300; }));
}

TEST_F(CustomScrollViewTest, switchingTheFlagSwitchesTheForm)
{
    setFlag(false);
    EXPECT_FALSE(scrollView.useNSScrollViewWrapper());
    // Off, the plain scroll view takes its content's height, a short one included.
    EXPECT_EQ(idealHeightFor({4}), 4);
    EXPECT_EQ(scrollView.height(), 10) << "the measure plays no part";

    setFlag(true);
    // Here height() is the measure itself, 4, while the view's implicit height is raised to the
    // minimum of 10.
    EXPECT_TRUE(waitUntil([&] { return scrollView.useNSScrollViewWrapper() && scrollView.height() == 4; }));
    EXPECT_EQ(harness.root->implicitHeight(), 10);
}
