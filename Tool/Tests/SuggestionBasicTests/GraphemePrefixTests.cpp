/*
 * Checks that a GraphemePrefix built once for a text gives, for each ending, the count and
 * blankness that Graphemes gives for the joined string, with cases where a character spans the
 * join and the two halves' counts cannot simply be added.
 */
#include <SuggestionBasic/GraphemePrefix.h>
#include <SuggestionBasic/Graphemes.h>

#include <Support/QtPrinters.h>

#include <gtest/gtest.h>

// Each ending gives what Graphemes gives for the text and the ending joined, above all where the
// ending joins or splits what the text ends with.
TEST(GraphemePrefix, MeasuresTheTextWithEachEndingAsJoined)
{
    struct Case
    {
        const char *name;
        QString text;
        std::vector<QString> endings;
    };
    // Each is half of a surrogate pair and no character alone; joined they are U+1F3FB, so the
    // ending changes how the text's last code unit is read.
    const QString highSurrogate(QChar(0xD83C));
    const QString lowSurrogate(QChar(0xDFFB));
    // Two counts worked out: "let a\r" has 6 characters and still 6 with a line feed added, as CR
    // LF is one. An x and three regional indicators make 3 (x, a pair, a single one), and a fourth
    // indicator completes the second pair, leaving 3.
    const Case cases[] = {
        {"empty", "", {"", "a", " ", QStringLiteral("\u0301")}},
        {"code", "    let x = fo", {"", "o()", "\r\n", QStringLiteral("\u0301")}},
        {"a mark on the last character", "x = e", {QStringLiteral("\u0301"), QStringLiteral("\u0301a")}},
        {"CR LF across the join", "let a\r", {"\n", "\nb"}},
        {"a second regional indicator", QStringLiteral("x\U0001F1E9"), {QStringLiteral("\U0001F1EA"), QStringLiteral("\U0001F1EA\U0001F1EB")}},
        {"a third regional indicator", QStringLiteral("x\U0001F1E9\U0001F1EA\U0001F1EB"), {QStringLiteral("\U0001F1F7")}},
        {"an emoji sequence going on", QStringLiteral("x = \U0001F469\u200D"), {QStringLiteral("\U0001F467"), "a"}},
        {"a lone high surrogate paired", "a" + highSurrogate, {lowSurrogate, lowSurrogate + "b"}},
        {"a space and a lone high surrogate paired", " " + highSurrogate, {lowSurrogate, "b"}},
        {"blank", "    ", {"", QStringLiteral("\u0301"), "x", QStringLiteral("\u3000")}},
        {"common characters before a script with syllables", QStringLiteral("12, \U0001F44D "), {QStringLiteral("\u0915"), "x"}},
        {"a syllable going on", QStringLiteral("x = \u0928\u092E"), {QStringLiteral("\u094D\u0938"), QStringLiteral("\U0001F44D")}},
        {"a Thai character going on", QStringLiteral("x = \u0E01"), {QStringLiteral("\u0E33"), QStringLiteral("\u0E34")}},
        {"a letter after a prepended mark", QStringLiteral("x\u0600"), {"a", QStringLiteral("\u0301")}},
        {"a first letter whose script reaches back", QStringLiteral("\U0001F44D\u0915"), {"", "x"}},
        {"a letter without a script of its own", QStringLiteral("x\u30FC\U0001F44D"), {QStringLiteral("\u0915")}},
        {"a mark of a script of its own", QStringLiteral("x\r\u094D\U0001F44D"), {QStringLiteral("\u0915"), "a"}},
    };
    for (const Case &c : cases) {
        // One prefix serves all endings of its case, so a query that changed its state would show
        // up in the endings after it.
        const GraphemePrefix prefix(c.text);
        for (const QString &ending : c.endings) {
            SCOPED_TRACE(std::string(c.name) + " + " + ending.toStdString());
            const QString joined = c.text + ending;
            EXPECT_EQ(prefix.followedBy(ending), joined);
            EXPECT_EQ(prefix.count(ending), Graphemes::count(joined));
            EXPECT_EQ(prefix.isBlank(ending), Graphemes::isBlank(joined));
        }
    }
}
