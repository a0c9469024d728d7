/*
 * Checks the path from source text to coloured lines: choosing the language and theme names,
 * highlighting into one attributed string, then cutting that string into lines with optional
 * removal of indentation and dots for spaces. Some tests run the whole path, while the tables for
 * indentation and cutting feed hand-made strings straight into convertToCodeLines. For the latter,
 * fromRuns and runsOf translate between attributed strings and a short notation, so that expected
 * runs can be written as text. Expected keyword colours are read from the stylesheets.
 */
#include "ForegroundAt.h"

#include <SharedUIComponents/CodeHighlighting.h>
#include <SharedUIComponents/HighlightTheme.h>

#include <QFontDatabase>
#include <QHash>
#include <QSet>

#include <gtest/gtest.h>

#include <Support/NamedRow.h>

namespace {

QFont codeFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(13);
    return font;
}

// Colours are compared by their 32-bit value. Runs without a foreground add nothing, so the size
// counts only colours that were set.
QSet<QRgb> colorsOf(const AttributedString &text)
{
    QSet<QRgb> colors;
    for (const AttributedString::Run &run : text.runs())
        if (run.foreground)
            colors.insert(run.foreground->rgba());
    return colors;
}

// Looks at the first character of the word's first occurrence, so sample code must not contain the
// same letters earlier. A character without a foreground gives an invalid QColor, which differs
// from any colour a theme sets.
QColor colorOfWord(const AttributedString &text, const QString &word)
{
    const qsizetype at = text.text().indexOf(word);
    EXPECT_GE(at, 0) << word.toStdString();
    return foregroundAt(text, at).value_or(QColor());
}

QStringList textsOf(const QList<AttributedString> &lines)
{
    QStringList texts;
    for (const AttributedString &line : lines)
        texts.append(line.text());
    return texts;
}

// Runs written as "<colour>:<text>" joined by "|" (r red, b blue, g the dot colour); "" has none.
const QHash<QChar, QColor> runColors{{u'r', QColor(Qt::red)}, {u'b', QColor(Qt::blue)}, {u'g', QColor(Qt::gray)}};

AttributedString fromRuns(const QString &runs)
{
    AttributedString text;
    // Empty parts are skipped, so "" gives a text without runs. The text of a run starts at index
    // 2, after the letter and the colon, and may hold line breaks: "b:f\ng" is one blue run over
    // two lines.
    for (const QString &run : runs.split(u'|', Qt::SkipEmptyParts))
        text.append(run.sliced(2), runColors.value(run.front()), codeFont());
    return text;
}

QString runsOf(const AttributedString &text)
{
    QStringList runs;
    // This looks a colour up in reverse, which works only while the colours in runColors differ. A
    // colour outside the table gives a null character, so the result cannot match an expected
    // string.
    for (const AttributedString::Run &run : text.runs())
        runs.append(runColors.key(run.foreground.value_or(QColor())) + u':' + text.text().sliced(run.start, run.length));
    return runs.join(u'|');
}

// The stylesheets' own colours, so that a test sees which theme was in force.
QColor keywordColorOf(const QString &theme)
{
    return HighlightTheme::named(theme)->colorFor({{QStringLiteral("hljs-keyword")}}).value();
}

} // namespace

struct LanguageNameCase
{
    const char *given;
    const char *used;
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of LanguageNameCase. Failures then show the given name instead of raw bytes.
void PrintTo(const LanguageNameCase &example, std::ostream *out)
{
    *out << example.given;
}

class HighlightLanguageName : public ::testing::TestWithParam<LanguageNameCase>
{
};

// Case is ignored when matching, but a name that does not match comes back untouched: "Swift"
// keeps its capital and "objective-c++" its ending.
TEST_P(HighlightLanguageName, objectiveNamesEndingInCBecomeObjectivec)
{
    EXPECT_EQ(CodeHighlighting::highlightLanguageName(QString::fromUtf8(GetParam().given)), QString::fromUtf8(GetParam().used));
}

INSTANTIATE_TEST_SUITE_P(Cases, HighlightLanguageName,
                         ::testing::Values(LanguageNameCase{"objective-c", "objectivec"},
                                           LanguageNameCase{"Objective-C", "objectivec"},
                                           LanguageNameCase{"OBJECTIVEC", "objectivec"},
                                           LanguageNameCase{"objective-c++", "objective-c++"},
                                           LanguageNameCase{"objc", "objc"},
                                           LanguageNameCase{"Swift", "Swift"}));

// An empty scenario gives the bare brightness, with no hyphen in front.
TEST(HighlightThemeName, isTheBrightnessAfterTheScenario)
{
    EXPECT_EQ(CodeHighlighting::highlightThemeName(true, QString()), QStringLiteral("light"));
    EXPECT_EQ(CodeHighlighting::highlightThemeName(false, QString()), QStringLiteral("dark"));
    EXPECT_EQ(CodeHighlighting::highlightThemeName(true, QStringLiteral("chat")), QStringLiteral("chat-light"));
    EXPECT_EQ(CodeHighlighting::highlightThemeName(false, QStringLiteral("chat")), QStringLiteral("chat-dark"));
}

TEST(CodeHighlighting, highlightsWithHighlightJsInTheThemeOfTheAppearance)
{
    const QString code = QStringLiteral("let answer = \"forty-two\" // the answer\n");
    struct
    {
        bool brightMode;
        const char *theme;
    } appearances[] = {{true, "light"}, {false, "dark"}};
    for (const auto &appearance : appearances) {
        const AttributedString shown = CodeHighlighting::highlightedCodeBlock(code, QStringLiteral("swift"), QString(),
                                                                              appearance.brightMode, codeFont());
        EXPECT_EQ(shown.text(), code);
        // Text that fell back to plain would have a single colour, so three or more show that the
        // code was really parsed.
        EXPECT_GE(colorsOf(shown).size(), 3) << appearance.theme;
        EXPECT_EQ(colorOfWord(shown, QStringLiteral("let")), keywordColorOf(QString::fromLatin1(appearance.theme)))
            << appearance.theme;
        // A theme may set colours but must leave the font as the caller passed it, in every run.
        for (const AttributedString::Run &run : shown.runs())
            EXPECT_EQ(run.font, codeFont());
    }
}

TEST(CodeHighlighting, anObjectiveCNameHighlightsAsObjectivec)
{
    const AttributedString shown = CodeHighlighting::highlightedCodeBlock(
        QStringLiteral("@interface Answer : NSObject\n@end"), QStringLiteral("Objective-C"), QString(), true, codeFont());
    // An unknown name would give plain black text, so the theme's keyword colour means that the
    // name was mapped before highlighting.
    EXPECT_EQ(colorOfWord(shown, QStringLiteral("@interface")), keywordColorOf(QStringLiteral("light")));
}

// Scenario and dark mode together ask for "chat-dark", which has no stylesheet. The theme is then
// not switched, and the keyword has the colour of pojoaque rather than that of "dark".
TEST(CodeHighlighting, aScenarioWithoutStylesheetLeavesTheInitialThemeInForce)
{
    const AttributedString shown = CodeHighlighting::highlightedCodeBlock(QStringLiteral("int main() { return 0; }"),
                                                                          QStringLiteral("cpp"), QStringLiteral("chat"),
                                                                          false, codeFont());
    EXPECT_EQ(colorOfWord(shown, QStringLiteral("return")), keywordColorOf(QStringLiteral("pojoaque")));
}

TEST(CodeHighlighting, anUnknownLanguageIsPlainTextInTheColourOfTheAppearance)
{
    for (bool brightMode : {true, false}) {
        const AttributedString shown = CodeHighlighting::highlightedCodeBlock(
            QStringLiteral("let x = 1"), QStringLiteral("no-such-language"), QString(), brightMode, codeFont());
        EXPECT_EQ(shown, AttributedString(QStringLiteral("let x = 1"), brightMode ? QColor(Qt::black) : QColor(Qt::white), codeFont()));
    }
}

// The calls in between ask for the dark appearance, the first and last for the light one. A theme
// left in force would therefore show up here just as a leftover parser state would.
TEST(CodeHighlighting, eachCallStartsFromACleanHighlighter)
{
    const QString swift = QStringLiteral("func f() -> Int { return 1 }");
    const AttributedString first = CodeHighlighting::highlightedCodeBlock(swift, QStringLiteral("swift"), QString(), true, codeFont());
    // A call that fails half-way through must leave nothing behind for the next one.
    CodeHighlighting::highlightedCodeBlock(QStringLiteral("\"unterminated"), QStringLiteral("json"), QString(), false, codeFont());
    CodeHighlighting::highlightedCodeBlock(swift, QStringLiteral("nonexistent"), QString(), false, codeFont());
    EXPECT_EQ(CodeHighlighting::highlightedCodeBlock(swift, QStringLiteral("swift"), QString(), true, codeFont()), first);
}

struct IndentationCase
{
    const char *name;
    QString code;
    // The number of spaces taken from the front of the lines, or 0 if no common indentation is
    // accepted.
    int count;
    QStringList lines;
};

using TestSupport::PrintTo;

class CommonIndentation : public ::testing::TestWithParam<IndentationCase>
{
};

TEST_P(CommonIndentation, isDroppedFromEveryLine)
{
    const IndentationCase &example = GetParam();
    // Red is the dot colour and plays no part, because replacing spaces with dots is off.
    const CodeHighlighting::Lines lines = CodeHighlighting::convertToCodeLines(
        AttributedString(example.code, QColor(Qt::black), codeFont()), QColor(Qt::red), true, false);
    EXPECT_EQ(lines.commonLeadingSpaceCount, example.count);
    EXPECT_EQ(textsOf(lines.code), example.lines);
}

// Blank lines do not hold the count down. With a count of 4, a blank line of two spaces becomes
// empty and one of six keeps two. A final line break leaves an empty last line. Two spaces before
// "a" and four before "b" give 0, not 2, because two is not a depth that is tried. Empty code has
// nothing to refuse the first depth, 40, and still gives one empty line.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommonIndentation,
    ::testing::Values(
        IndentationCase{"fourAndEightSpacesAndAnEmptyLine", QStringLiteral("    a\n        b\n"), 4, {"a", "    b", ""}},
        IndentationCase{"aTabIsNoSpace", QStringLiteral("\ta\n    b"), 0, {"\ta", "    b"}},
        IndentationCase{"twoSpacesAreNoCandidate", QStringLiteral("  a\n    b"), 0, {"  a", "    b"}},
        IndentationCase{"aShortBlankLineBecomesEmpty", QStringLiteral("    a\n  \n    b"), 4, {"a", "", "b"}},
        IndentationCase{"aLongBlankLineLosesTheCount", QStringLiteral("    a\n      \n    b"), 4, {"a", "  ", "b"}},
        IndentationCase{"emptyCodeIsAcceptedAtTheFirstCandidate", QString(), 40, {""}},
        IndentationCase{"aLineAsLongAsTheCandidateRefusesIt", QStringLiteral("    \n    b"), 4, {"", "b"}},
        IndentationCase{"eightSpacesEverywhere", QStringLiteral("        x\n        y"), 8, {"x", "y"}}),
    TestSupport::RowName());

// The separator is two characters long, and the run positions must advance by both. The text is
// "ab", "cd" and "ef", each followed by CR LF, so "cd" starts at 4, exactly where the blue run
// begins. Counting one character per break would start that line at 3, on the red line feed, and
// the colour check on its first letter would fail.
TEST(CodeHighlighting, aTextEndingWithCrLfIsCutRightAfterEachCrLf)
{
    AttributedString code;
    code.append(QStringLiteral("ab\r\n"), QColor(Qt::red), codeFont());
    code.append(QStringLiteral("cd\r\nef\r\n"), QColor(Qt::blue), codeFont());
    const CodeHighlighting::Lines lines = CodeHighlighting::convertToCodeLines(code, QColor(Qt::gray), false, false);
    ASSERT_EQ(textsOf(lines.code), (QStringList{"ab", "cd", "ef", ""}));
    EXPECT_EQ(foregroundAt(lines.code[0], 0), QColor(Qt::red));
    EXPECT_EQ(foregroundAt(lines.code[1], 0), QColor(Qt::blue));
    EXPECT_EQ(foregroundAt(lines.code[2], 1), QColor(Qt::blue));
}

TEST(CodeHighlighting, spacesBecomeDotsInTheDotColourAndLettersKeepTheirColours)
{
    // Brightness and opacity match what the call below uses for its dots, so the expected colour
    // is not written out as numbers.
    const QColor dot = CodeHighlighting::schemeColor(true, 0.1);
    const CodeHighlighting::Lines lines = CodeHighlighting::highlighted(QStringLiteral("let  x = 1"), QStringLiteral("swift"),
                                                                        QString(), true, false, codeFont(), true);
    ASSERT_EQ(lines.code.size(), 1);
    const AttributedString &line = lines.code.front();
    EXPECT_EQ(line.text(), QStringLiteral("let··x·=·1"));
    EXPECT_EQ(foregroundAt(line, 3), dot);
    EXPECT_EQ(foregroundAt(line, 4), dot);
    EXPECT_EQ(foregroundAt(line, 0), keywordColorOf(QStringLiteral("light")));
    const AttributedString highlighted = CodeHighlighting::highlightedCodeBlock(QStringLiteral("let  x = 1"),
                                                                                QStringLiteral("swift"), QString(), true, codeFont());
    // One dot stands for one space, so index 9, the digit, is the same place in both texts.
    EXPECT_EQ(foregroundAt(line, 9), foregroundAt(highlighted, 9));
    for (const AttributedString::Run &run : line.runs())
        EXPECT_EQ(run.font, codeFont());
}

TEST(CodeHighlighting, withoutDroppingAndDotsTheLinesAreExactCuts)
{
    const QString code = QStringLiteral("    if (a) {\n        b();\n    }");
    const AttributedString highlighted = CodeHighlighting::highlightedCodeBlock(code, QStringLiteral("cpp"), QString(), true, codeFont());
    const CodeHighlighting::Lines lines = CodeHighlighting::convertToCodeLines(highlighted, QColor(Qt::red), false, false);
    // Each line starts with at least four spaces, yet the count stays 0 because dropping is off.
    EXPECT_EQ(lines.commonLeadingSpaceCount, 0);
    ASSERT_EQ(lines.code.size(), 3);
    // The first line has 4 + 8 = 12 characters and its break is at 12. The second starts at 13 and
    // has 8 + 4 = 12, with its break at 25. The third starts at 26 and has 5.
    EXPECT_EQ(lines.code[0], highlighted.mid(0, 12));
    EXPECT_EQ(lines.code[1], highlighted.mid(13, 12));
    EXPECT_EQ(lines.code[2], highlighted.mid(26, 5));
}

struct LineCutCase
{
    const char *name;
    QString code;
    bool droppingLeadingSpaces;
    bool replaceSpacesWithMiddleDots;
    QStringList lines;
};

class LineCut : public ::testing::TestWithParam<LineCutCase>
{
};

// Each line keeps the runs, and the parts of runs, that fall on it; dots cut runs where spaces
// begin and end, but never join two runs.
TEST_P(LineCut, keepsEachRunOnTheLinesItCovers)
{
    const LineCutCase &example = GetParam();
    const CodeHighlighting::Lines lines = CodeHighlighting::convertToCodeLines(
        fromRuns(example.code), QColor(Qt::gray), example.droppingLeadingSpaces, example.replaceSpacesWithMiddleDots);
    QStringList cut;
    for (const AttributedString &line : lines.code) {
        for (const AttributedString::Run &run : line.runs())
            EXPECT_EQ(run.font, codeFont());
        // A line without runs gives "", so empty lines keep their place in the compared list.
        cut.append(runsOf(line));
    }
    EXPECT_EQ(cut, example.lines);
}

// Adjacent dot runs stay apart when they come from different runs: "r:a  |b:  b" gives two green
// pairs, not one of four. In the last row the indentation of four is made up of two red and two
// blue spaces. Dropping it removes the red run altogether and leaves "b:a", while the single space
// before "c" on the next line is no indentation and stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineCut,
    ::testing::Values(
        LineCutCase{"aRunOverSeveralLines", "r:ab\ncd\ne|b:f\ng", false, false, {"r:ab", "r:cd", "r:e|b:f", "b:g"}},
        LineCutCase{"emptyLinesAtRunEdges", "r:a\n|b:\n|r:\n|b:c", false, false, {"r:a", "", "", "b:c"}},
        LineCutCase{"manyRunsOnOneLine", "r:a|b:b|r:c\n|b:d|r:e", false, false, {"r:a|b:b|r:c", "b:d|r:e"}},
        LineCutCase{"spacesAcrossARunEdge", "r:a  |b:  b", false, true, {"r:a|g:··|g:··|b:b"}},
        LineCutCase{"spacesAtBothEndsOfARun", "r: a |b:b", false, true, {"g:·|r:a|g:·|b:b"}},
        LineCutCase{"aLineOfSpacesAcrossRuns", "r:x\n |b:  \n|r:y", false, true, {"r:x", "g:·|g:··", "r:y"}},
        LineCutCase{"dotsAfterTheIndentationIsDropped", "r:    a b\n|b:    c  d", true, true, {"r:a|g:·|r:b", "b:c|g:··|b:d"}},
        LineCutCase{"indentationDroppedAcrossRuns", "r:  |b:  a\n    b|r: c", true, false, {"b:a", "b:b|r: c"}}),
    TestSupport::RowName());
