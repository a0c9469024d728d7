/*
 * Checks what a code block shows: the text of its lines, their numbers, the column label and the
 * colours. The table test sets up a block through its setters, and shownBy flattens the results
 * into plain strings to compare with a row of expectations. The colour tests set a scheme or a
 * proposed colour and read the derived colours back. Theme colours are taken from CodeHighlighting
 * itself, so a changed stylesheet needs no change here.
 */
#include "ForegroundAt.h"

#include <SharedUIComponents/CodeBlock.h>
#include <SharedUIComponents/CodeHighlighting.h>

#include <QFontDatabase>

#include <gtest/gtest.h>

#include <Support/NamedRow.h>

namespace {

QFont codeFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(12);
    return font;
}

struct Shown
{
    QStringList texts;
    QStringList numbers;
    QString columnLabel;
};

Shown shownBy(CodeBlock &block)
{
    Shown shown;
    for (const AttributedString &line : block.highlightedCode())
        shown.texts.append(line.text());
    // Each row is a map. One without a "number" entry would give an empty string and fail the
    // comparison instead of being passed over.
    for (const QVariant &row : block.rows())
        shown.numbers.append(row.toMap().value(QStringLiteral("number")).toString());
    shown.columnLabel = block.columnLabel();
    return shown;
}

} // namespace

struct CodeBlockCase
{
    const char *name;
    QString code;
    // Spaces that stood before the first line but are not part of the code; the block counts them
    // as if they were. A negative count acts like zero.
    int firstLinePrecedingSpaceCount;
    bool droppingLeadingSpaces;
    int startLineIndex;
    QStringList texts;
    QStringList numbers;
    QString columnLabel;
};

using TestSupport::PrintTo;

class CodeBlockRows : public ::testing::TestWithParam<CodeBlockCase>
{
};

TEST_P(CodeBlockRows, numberTheLinesAndTellTheColumnWhereTheyBegin)
{
    const CodeBlockCase &example = GetParam();
    CodeBlock block;
    block.setCode(example.code);
    block.setLanguage(QStringLiteral("plaintext"));
    block.setFont(codeFont());
    block.setFirstLinePrecedingSpaceCount(example.firstLinePrecedingSpaceCount);
    block.setDroppingLeadingSpaces(example.droppingLeadingSpaces);
    block.setStartLineIndex(example.startLineIndex);
    const Shown shown = shownBy(block);
    EXPECT_EQ(shown.texts, example.texts);
    EXPECT_EQ(shown.numbers, example.numbers);
    EXPECT_EQ(shown.columnLabel, example.columnLabel);
}

// In the first row the 4 preceding spaces make both lines four deep, so four are dropped and the
// label is 4 + 1 = 5. Without dropping, the label stays empty. Blank code counts as 40 deep, hence
// column 41.
INSTANTIATE_TEST_SUITE_P(
    Cases, CodeBlockRows,
    ::testing::Values(
        CodeBlockCase{"theFirstLinesIndentationIsGivenApart", QStringLiteral("abc\n    def"), 4, true, 0, {"abc", "def"}, {"1", "2"}, "5"},
        CodeBlockCase{"withoutDroppingSpacesShowAsDots", QStringLiteral("abc\n    def"), 4, false, 0, {"····abc", "····def"}, {"1", "2"}, ""},
        CodeBlockCase{"aNegativeIndentationPutsNothingBefore", QStringLiteral("abc"), -3, true, 0, {"abc"}, {"1"}, ""},
        CodeBlockCase{"numbersStartAfterTheStartIndex", QStringLiteral("a\nb"), 0, true, 9, {"a", "b"}, {"10", "11"}, ""},
        CodeBlockCase{"blankCodeShowsColumn41", QStringLiteral("  \n\n"), 0, true, 0, {"", "", ""}, {"1", "2", "3"}, "41"}),
    TestSupport::RowName());

TEST(CodeBlock, coloursDeriveFromTheProposedColourButTheDotsKeepTheirs)
{
    CodeBlock block;
    block.setCode(QStringLiteral("a b"));
    block.setLanguage(QStringLiteral("no-such-language"));
    block.setColorScheme(QStringLiteral("dark"));
    block.setProposedForegroundColor(QColor(Qt::red));
    EXPECT_EQ(block.lineNumberColor(), QColor::fromRgbF(1, 0, 0, 0.5f));
    EXPECT_EQ(block.codeColor(), QColor::fromRgbF(1, 0, 0, 0.3f));
    EXPECT_EQ(block.columnLabelColor(), QColor::fromRgbF(1, 0, 0, 0.3f));
    const AttributedString &line = block.highlightedCode().front();
    // Index 1 is the space in "a b", shown as a dot. Its colour follows the scheme alone and
    // ignores the red proposed above.
    EXPECT_EQ(foregroundAt(line, 1), CodeHighlighting::schemeColor(false, 0.1));
    // The plain fallback of the dark scheme.
    EXPECT_EQ(foregroundAt(line, 0), QColor(Qt::white));
}

TEST(CodeBlock, theSchemeChoosesTheThemeFamilyAndTheBaseColour)
{
    CodeBlock block;
    block.setCode(QStringLiteral("return 1;"));
    block.setLanguage(QStringLiteral("cpp"));
    block.setFont(codeFont());
    // A copy, so the switch to the dark scheme below cannot change it.
    const AttributedString light = block.highlightedCode().front();
    EXPECT_EQ(block.lineNumberColor(), QColor::fromRgbF(0, 0, 0, 0.5f));
    block.setColorScheme(QStringLiteral("dark"));
    const AttributedString dark = block.highlightedCode().front();
    EXPECT_EQ(block.lineNumberColor(), QColor::fromRgbF(1, 1, 1, 0.5f));
    EXPECT_EQ(foregroundAt(light, 0), foregroundAt(CodeHighlighting::highlightedCodeBlock("return", "cpp", "", true, codeFont()), 0));
    EXPECT_EQ(foregroundAt(dark, 0), foregroundAt(CodeHighlighting::highlightedCodeBlock("return", "cpp", "", false, codeFont()), 0));
    // Without this, the two checks above would also pass if both schemes gave the same colour.
    EXPECT_NE(foregroundAt(light, 0), foregroundAt(dark, 0));
}
