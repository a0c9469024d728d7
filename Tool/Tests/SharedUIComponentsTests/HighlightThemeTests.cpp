/*
 * Feeds the light theme HTML with paired and unpaired UTF-16 surrogates, one row per run of the
 * parameterised test, and checks whether it comes back as attributed text or is refused.
 */
#include <SharedUIComponents/HighlightTheme.h>

#include <Support/NamedRow.h>

#include <QFont>

#include <gtest/gtest.h>

#include <optional>

struct UnpairedSurrogateCase
{
    const char *name;
    QStringView html;
    // Null means the HTML must be refused; otherwise this is the text with its tags gone and its
    // surrogates kept as they are.
    std::optional<QStringView> text;
};

using TestSupport::PrintTo;

class UnpairedSurrogate : public ::testing::TestWithParam<UnpairedSurrogateCase>
{
};

// A span is read only where the HTML from its tag on is valid UTF-16; text before it may hold
// anything.
TEST_P(UnpairedSurrogate, refusesTheHtmlOnlyWhereASpanOpensBeforeIt)
{
    const UnpairedSurrogateCase &example = GetParam();
    const std::optional<AttributedString> read = HighlightTheme::named(QStringLiteral("light"))->attributed(example.html.toString(), QFont());
    if (!example.text) {
        EXPECT_FALSE(read.has_value());
        return;
    }
    // Asserted, not expected, because the next line dereferences the optional.
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->text(), example.text->toString());
}

// A \x escape takes in each hex digit that follows it, so the character after one must not be 0-9
// or a-f: \xDE00int works because i is no hex digit.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnpairedSurrogate,
    ::testing::Values(
        UnpairedSurrogateCase{"aPairBeforeASpan", u"\xD83D\xDE00<span class=\"hljs-keyword\">int</span>", u"\xD83D\xDE00int"},
        UnpairedSurrogateCase{"oneBeforeTheFirstSpan", u"\xD800 <span class=\"hljs-keyword\">int</span>", u"\xD800 int"},
        UnpairedSurrogateCase{"oneWithoutSpans", u"x\xDC00", u"x\xDC00"},
        UnpairedSurrogateCase{"oneInsideASpan", u"<span class=\"hljs-keyword\">i\xD800</span>", std::nullopt},
        UnpairedSurrogateCase{"oneAfterTheLastSpan", u"<span class=\"hljs-keyword\">int</span> x\xDC00", std::nullopt},
        UnpairedSurrogateCase{"aHighOneEndingTheHtml", u"<span class=\"hljs-keyword\">int</span>\xD83D", std::nullopt},
        UnpairedSurrogateCase{"oneBetweenTwoSpans",
                              u"<span class=\"hljs-keyword\">int</span>\xD800<span class=\"hljs-number\">1</span>", std::nullopt}),
    TestSupport::RowName());
