#include <SuggestionBasic/Graphemes.h>

#include <Support/QtPrinters.h>

#include <gtest/gtest.h>

namespace {

const QString combined = QStringLiteral("e\u0301");                                     // e and a combining accent
const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");    // three people joined
const QString flag = QStringLiteral("\U0001F1E9\U0001F1EA");                            // two regional indicators

} // namespace

// ASCII text takes a path of its own; each case runs with and without a character beyond it.
TEST(Graphemes, CountsUserPerceivedCharacters)
{
    struct Case
    {
        QString text;
        qint64 count;
    };
    const Case cases[] = {
        {"", 0},
        {"a", 1},
        {"abc", 3},
        {"\r\n", 1},
        {"\r\r\n\n", 3},
        {"\n\r", 2},
        {"a\r\nb", 3},
        {combined + "x", 2},
        {family + "ab", 3},
        {flag + flag, 2},
        {QStringLiteral("\u00e9t\u00e9"), 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(Graphemes::count(c.text), c.count);
        EXPECT_EQ(Graphemes::count(c.text + family), c.count + 1) << "beyond ASCII";
    }
}

// A document is counted in blocks: pairs across a block's edge and more pairs than a block's
// counter would hold in all count, and a character beyond ASCII anywhere takes the other path.
TEST(Graphemes, CountsLongTextsWhole)
{
    const QString lines = QStringLiteral("\r\n").repeated(70000);
    EXPECT_EQ(Graphemes::count(QStringLiteral("a") + lines), 70001);
    EXPECT_EQ(Graphemes::count(lines + QStringLiteral("\r")), 70001);
    EXPECT_EQ(Graphemes::count(lines + combined), 70001);
    EXPECT_EQ(Graphemes::count(combined + lines), 70001);
}

TEST(Graphemes, StartsWithWholeCharactersOnly)
{
    struct Case
    {
        QString text;
        QString start;
        bool startsWith;
    };
    const Case cases[] = {
        {"\nab", "\n", true},   {"\r\nab", "\r\n", true}, {"\r\nab", "\r", false}, {"\rab", "\r", true},
        {combined, "e", false}, {"ab", "", true},         {"", "\n", false},       {"a\n", "\n", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " / " + c.start.toStdString());
        EXPECT_EQ(Graphemes::startsWith(c.text, c.start), c.startsWith);
    }
}

TEST(Graphemes, BoundariesLieBetweenWholeCharacters)
{
    struct Case
    {
        QString text;
        qint64 position;
        bool boundary;
    };
    const Case cases[] = {
        {"", 0, true},
        {"ab", 0, true},
        {"ab", 1, true},
        {"ab", 2, true},
        {"ab", -1, false},
        {"ab", 3, false},
        {"a\r\n", 2, false},
        {"a\r\n", 3, true},
        {"\n\r", 1, true},
        {combined + "x", 1, false},
        {combined + "x", 2, true},
        {family, 2, false},
        {family, 3, false},
        {family, 8, true},
        {flag + flag, 2, false},
        {flag + flag, 4, true},
        {QStringLiteral("\U0001D465"), 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " at " + std::to_string(c.position));
        EXPECT_EQ(Graphemes::isBoundary(c.text, c.position), c.boundary);
    }
}

TEST(Graphemes, BlankTextHoldsOnlyWhiteSpace)
{
    struct Case
    {
        QString text;
        bool blank;
    };
    const Case cases[] = {
        {"", true},
        {" \t\r\n\x0b\x0c", true},
        {QStringLiteral("\u00a0\u2003\u3000\u2028\u2029\u0085"), true},
        {" a ", false},
        {QStringLiteral(" \u200b"), false}, // a zero-width space is no White_Space
        {QStringLiteral(" \u0301"), true},  // a mark on a space leaves it a space
        {QStringLiteral(" ") + family, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(Graphemes::isBlank(c.text), c.blank);
    }
}
