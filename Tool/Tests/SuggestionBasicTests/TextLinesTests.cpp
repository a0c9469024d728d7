/*
 * Checks the text helpers that find a text's line ending, split a text into lines and break it
 * into lines that keep their endings. The three build on one notion: the ending is the text's last
 * character when that is a line break, otherwise "\n", and "\r\n" counts as a single character.
 * Splitting can go by any line break or by the text's own ending alone, and breaking uses the
 * latter.
 */
#include <SuggestionBasic/TextLines.h>

#include <Support/QtPrinters.h>

#include <gtest/gtest.h>

TEST(TextLines, LineEnding)
{
    struct Case
    {
        QString text;
        QString ending;
    };
    // In "a\n\r" the two characters are in the wrong order to form a pair, so only the final "\r"
    // is the ending.
    const Case cases[] = {
        {"a\r\n", "\r\n"},
        {"a", "\n"},
        {"", "\n"},
        {"a\r", "\r"},
        {"a\n\r", "\r"},
        {"a\x0b", "\x0b"},
        {"\x0c", "\x0c"},
        {QStringLiteral("a\u0085"), QStringLiteral("\u0085")},
        {QStringLiteral("a\u2028"), QStringLiteral("\u2028")},
        {QStringLiteral("a\u2029"), QStringLiteral("\u2029")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(TextLines::lineEnding(c.text), c.ending);
    }
}

TEST(TextLines, SplitLines)
{
    struct Case
    {
        QString text;
        bool omittingEmptyLines;
        bool onLineEndingOnly;
        QStringList lines;
    };
    // With onLineEndingOnly, "a\r\nb\n" has the ending "\n", and its "\r\n" is a different
    // character that stays inside the first line. The long literal is cut after \x0b and \x0c
    // because the letters e and f that follow are hex digits and would be read into the escape.
    const Case cases[] = {
        {"a\r\nb\nc", false, false, {"a", "b", "c"}},
        {"a\n\nb", false, false, {"a", "", "b"}},
        {"a\n\nb", true, false, {"a", "b"}},
        {"a\r\nb\n", false, true, {"a\r\nb", ""}},
        {"a\nb\r\n", false, true, {"a\nb", ""}},
        {"a\rb\r\nc\r", false, true, {"a", "b\r\nc", ""}},
        {QStringLiteral("a\u2028b\u2029c\u0085d\x0b" "e\x0c" "f\rg"), false, false, {"a", "b", "c", "d", "e", "f", "g"}},
        {QStringLiteral("a\u2028b\nc"), false, true, {QStringLiteral("a\u2028b"), "c"}},
        {"", false, false, {""}},
        {"", true, false, {}},
        {"", false, true, {""}},
        {"\n", false, false, {"", ""}},
        {"\r\n\r\n", true, true, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.text.toStdString() << " omitting " << c.omittingEmptyLines << " endingOnly " << c.onLineEndingOnly);
        EXPECT_EQ(TextLines::splitLines(c.text, c.omittingEmptyLines, c.onLineEndingOnly), c.lines);
    }
}

TEST(TextLines, BreakLines)
{
    struct Case
    {
        QString text;
        std::optional<QString> proposal;
        bool appendToLast;
        QStringList lines;
    };
    // A proposal replaces the ending that is written, not the one that is searched for: "x\r\ny\r"
    // splits at "\r" and gets "\n" there, while its inner "\r\n" stays. With appendToLast even an
    // empty last part gets an ending, so "a\nb\n" finishes with a line "\n".
    const Case cases[] = {
        {"a\nb\n", std::nullopt, false, {"a\n", "b\n", ""}},
        {"a\nb\n", std::nullopt, true, {"a\n", "b\n", "\n"}},
        {"a\nb\n", "\r\n", false, {"a\r\n", "b\r\n", ""}},
        {"a\nb", std::nullopt, false, {"a\n", "b"}},
        {"a\nb", std::nullopt, true, {"a\n", "b\n"}},
        {"a\r\nb\r\n", "\n", false, {"a\n", "b\n", ""}},
        // Split at the text's own ending only; a part that already ends with the proposal as a
        // whole character keeps it, but "x\r\n" does not end with the character "\n".
        {"x\r\n\ny", "\r\n", false, {"x\r\n", "y"}},
        {"x\r\n\ny", std::nullopt, false, {"x\r\n\n", "y"}},
        {"x\r\ny\r", "\n", false, {"x\r\ny\n", ""}},
        {"", std::nullopt, false, {""}},
        {"", std::nullopt, true, {"\n"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.text.toStdString() << " proposal " << c.proposal.value_or("none").toStdString() << " append "
                                        << c.appendToLast);
        EXPECT_EQ(TextLines::breakLines(c.text, c.proposal, c.appendToLast), c.lines);
    }
}
