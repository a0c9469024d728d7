/*
 * Tests AsyncCodeBlock on two levels: the values it derives from its code, font, counts and
 * colours, and the items its QML view draws from them. Some tests only read the getters; the
 * others load a small QML source through ViewHarness, hand in the block as a property, and find
 * items by names such as panelLine or pill. Whether the hint was shown is kept in the shared user
 * defaults, outside the block, so the fixture resets that key before and after each of its tests.
 */
#include <Support/ViewHarness.h>
#include <Support/NamedRow.h>

#include <SharedUIComponents/AsyncCodeBlock.h>

#include <Preferences/SharedUserDefaults.h>

#include <QFontDatabase>
#include <QFontMetricsF>

#include <gtest/gtest.h>

using TestSupport::waitUntil;

namespace {

// Glyph widths depend on the system's fixed font, so tests measure with this same font instead of
// expecting literal pixel widths.
QFont editorFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(14);
    return font;
}

const QByteArray blockView = R"(
import QtQuick
import Navello.SharedUIComponents
AsyncCodeBlockView {}
)";

class AsyncCodeBlockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A hint remembered from elsewhere would keep it from opening by itself here; TearDown
        // resets it again for whatever runs next.
        forgetHint();
        block.setFont(editorFont());
        block.setLineHeight(20);
    }
    void TearDown() override { forgetHint(); }

    static void forgetHint() { sharedUserDefaults()->setValueForKey(std::nullopt, QStringLiteral("CompletionHintShown")); }
    // A key without a value reads as not shown.
    static bool hintShown() { return sharedUserDefaults()->valueForKey(QStringLiteral("CompletionHintShown")).value_or(false).toBool(); }

    // The view gets a pointer and not a copy, so later changes to the block can reach it, and the
    // block must live as long as the view.
    bool show(AsyncCodeBlock &shown) { return harness.show(blockView, {{QStringLiteral("block"), QVariant::fromValue(&shown)}}); }

    // Declared before the harness, because members are destroyed in reverse order: the view goes
    // first and never points to a block that is gone.
    AsyncCodeBlock block;
    ViewHarness harness;
};

} // namespace

TEST_F(AsyncCodeBlockTest, thePanelsLinesStartWhereTheFirstLinesLeftOutCharactersBegin)
{
    block.setCode(QStringLiteral("let value = 1\nlet other = 2\n"));
    block.setFirstLineIndent(100);
    block.setDimmedCharacterCount(3);
    block.setExpanded(true);
    // The 3 dimmed characters are "let". If they were 24 pixels wide, the offset would be 100 - 24
    // = 76 and the panel would start 5 further left, at 71.
    const double leftOut = QFontMetricsF(editorFont()).horizontalAdvance(QStringLiteral("let"));
    EXPECT_DOUBLE_EQ(block.firstLineOffset(), 100 - leftOut);
    EXPECT_DOUBLE_EQ(block.panelLeadingPadding(), 100 - leftOut - 5);

    ASSERT_TRUE(show(block));
    EXPECT_DOUBLE_EQ(ViewHarness::sceneRect(harness.item(QStringLiteral("firstLine"))).left(), 100);
    // Only "let" is left out, so the space after it stays and is what begins at 100; the panel's
    // lines start further left, where "let" would.
    EXPECT_EQ(harness.item(QStringLiteral("firstLine"))->property("text").toString(), QStringLiteral(" value = 1"));
    EXPECT_DOUBLE_EQ(ViewHarness::sceneRect(harness.item(QStringLiteral("panel"))).left(), 100 - leftOut - 5);
    EXPECT_DOUBLE_EQ(ViewHarness::sceneRect(harness.item(QStringLiteral("panelLine"))).left(), 100 - leftOut);
}

struct FirstRowCase
{
    const char *name;
    QString code;
    int dimmedCharacterCount;
    bool isExpanded;
    bool showsFirstRow;
    // True in the rows whenever panelLines has an entry, expanded or not.
    bool showsPill;
    // Needs both an expanded block and at least one panel line.
    bool showsPanel;
    // Filled for a collapsed block too: the lines do not depend on the expansion, only showing
    // them does.
    QStringList panelLines;
};

using TestSupport::PrintTo;

class AsyncCodeBlockRows : public ::testing::TestWithParam<FirstRowCase>
{
};

TEST_P(AsyncCodeBlockRows, showTheFirstRowPillAndPanelByTheLines)
{
    const FirstRowCase &example = GetParam();
    AsyncCodeBlock block;
    block.setCode(example.code);
    block.setDimmedCharacterCount(example.dimmedCharacterCount);
    block.setExpanded(example.isExpanded);
    EXPECT_EQ(block.showsFirstRow(), example.showsFirstRow);
    EXPECT_EQ(block.showsPill(), example.showsPill);
    EXPECT_EQ(block.showsPanel(), example.showsPanel);
    EXPECT_EQ(block.panelLines(), example.panelLines);
}

// In the third row "abc\n\n  \ndef" loses its empty line but keeps the one of two spaces, giving
// {"  ", "def"}. In the fourth, 3 dimmed characters use up all of "abc", so the first row has
// nothing left to draw while "def" still fills the panel.
INSTANTIATE_TEST_SUITE_P(
    Cases, AsyncCodeBlockRows,
    ::testing::Values(FirstRowCase{"oneLineHasNoPillAndNoPanel", QStringLiteral("abc"), 0, true, true, false, false, {}},
                      FirstRowCase{"twoLinesCollapsed", QStringLiteral("abc\ndef"), 0, false, true, true, false, {"def"}},
                      FirstRowCase{"emptyLinesAreLeftOutButSpacesStay", QStringLiteral("abc\n\n  \ndef"), 0, true, true, true, true, {"  ", "def"}},
                      FirstRowCase{"aFullyDimmedFirstLineLeavesThePanel", QStringLiteral("abc\ndef"), 3, true, false, true, true, {"def"}},
                      FirstRowCase{"aNegativeDimmedCountCountsAsNone", QStringLiteral("abc"), -2, false, true, false, false, {}},
                      FirstRowCase{"noLinesShowNothing", QStringLiteral("\n\n"), 0, true, false, false, false, {}}),
    TestSupport::RowName());

TEST_F(AsyncCodeBlockTest, theHintOpensByItselfForTheFirstMultiLineBlockOnly)
{
    block.setCode(QStringLiteral("first\nsecond"));
    ASSERT_TRUE(show(block));
    // Nothing in the test moves the pointer, so the hovering state can only come from the hint
    // opening by itself.
    EXPECT_TRUE(waitUntil([&] { return block.isHovering(); }));
    EXPECT_TRUE(hintShown());

    AsyncCodeBlock next;
    next.setCode(QStringLiteral("one\ntwo"));
    // Declared after `next` for the same reason as in the fixture: the view has to go before its
    // block.
    ViewHarness nextHarness;
    ASSERT_TRUE(nextHarness.show(blockView, {{QStringLiteral("block"), QVariant::fromValue(&next)}}));
    // The pill has to exist first; otherwise isHovering() could be false merely because the view
    // was not built yet.
    ASSERT_TRUE(waitUntil([&] { return !nextHarness.items(QStringLiteral("pill")).isEmpty(); }));
    EXPECT_FALSE(next.isHovering());
}

TEST_F(AsyncCodeBlockTest, twoEqualLinesAreBothShown)
{
    // The last two lines are both "}", so a view that told lines apart by their text would lose
    // one. The final newline adds no line, as empty ones are left out.
    block.setCode(QStringLiteral("if (a) {\n    b();\n}\n}\n"));
    block.setExpanded(true);
    ASSERT_TRUE(show(block));
    QStringList shown;
    for (const QQuickItem *line : harness.items(QStringLiteral("panelLine")))
        shown.append(line->property("text").toString());
    EXPECT_EQ(shown, (QStringList{"    b();", "}", "}"}));
}

TEST(AsyncCodeBlock, coloursFollowTheSchemeUnlessProposed)
{
    AsyncCodeBlock block;
    // The alpha is the text's 0.85 times the dimming of 0.6, so 0.51.
    EXPECT_EQ(block.dimmedForegroundColor(), QColor::fromRgbF(0, 0, 0, 0.85f * 0.6f));
    EXPECT_EQ(block.defaultBackgroundColor(), QColor(Qt::white));
    block.setColorScheme(QStringLiteral("dark"));
    EXPECT_EQ(block.dimmedForegroundColor(), QColor::fromRgbF(1, 1, 1, 0.85f * 0.6f));
    EXPECT_EQ(block.defaultBackgroundColor(), QColor::fromRgbF(0.1216f, 0.1216f, 0.1412f));
    EXPECT_EQ(block.firstRowBackgroundColor(), block.defaultBackgroundColor());
    block.setCurrentLineBackgroundColor(QColor(Qt::yellow));
    block.setProposedForegroundColor(QColor(Qt::blue));
    EXPECT_EQ(block.firstRowBackgroundColor(), QColor(Qt::yellow));
    // The proposed blue is opaque, so its alpha is 1 times 0.6; the scheme's 0.85 no longer plays
    // a part.
    EXPECT_EQ(block.dimmedForegroundColor(), QColor::fromRgbF(0, 0, 1, 0.6f));
    EXPECT_EQ(block.pillOpacity(), 0.2);
    block.setExpanded(true);
    EXPECT_EQ(block.pillOpacity(), 0.1);
    EXPECT_EQ(block.hintLeadingText(), QStringLiteral("按下"));
    EXPECT_EQ(block.hintTrailingText(), QStringLiteral("采纳所有推荐"));
}

TEST(AsyncCodeBlock, theTextLineSpacingFillsTheEditorLine)
{
    AsyncCodeBlock block;
    block.setFont(editorFont());
    block.setLineHeight(22);
    const QFontMetricsF metrics(editorFont());
    // Rounded down to whole pixels: an ascent of 13.2 and a descent of 3.9 give 17, which leaves
    // 22 - 17 = 5 for the spacing.
    EXPECT_EQ(block.glyphHeight(), std::floor(metrics.ascent() + metrics.descent()));
    EXPECT_EQ(block.textLineSpacing(), 22 - block.glyphHeight());
}
