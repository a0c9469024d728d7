/*
 * Checks the handler that turns suggestions made at the cursor into replacements for the cursor's
 * line from its start up to the cursor. The text before the cursor is put in front of the
 * suggestion unless it is blank, and suggestions that would add nothing visible or cannot be
 * placed are dropped. A table drives most of the cases through one parameterized test that builds
 * the expected suggestions beside the input. Two separate tests cover suggestions whose own
 * position or range differs from the cursor.
 */
#include <SuggestionProvider/FirstLineCompletionHandler.h>

#include <gtest/gtest.h>

#include <Support/NamedRow.h>

#include <optional>
#include <ostream>
#include <vector>

namespace {

struct HandlerCase
{
    const char *name;
    QStringList lines;
    // The editor's cursor: its character counts UTF-16 code units.
    Position cursor;
    // The suggestions' texts, in order.
    std::vector<QString> texts;
    // What each becomes, nothing for one that is dropped.
    std::vector<std::optional<QString>> results;
};

using TestSupport::PrintTo;

// A suggestion as the suggestion service makes it: at the cursor, its range the agent's.
CodeSuggestion suggestionAt(Position cursor, size_t index, const QString &text)
{
    // The index goes into both the id and the model, so a suggestion that is swapped, or loses its
    // model on the way, shows up in the comparison.
    return CodeSuggestion(QStringLiteral("s%1").arg(index), text, cursor, CursorRange(cursor), QStringLiteral("model-%1").arg(index));
}

// Three emoji of two code units and two joiners of one make the 8, so in the rows that put " + "
// behind it the cursor after the whole prefix is at 11.
const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"); // one character of 8 code units

// A cursor in the middle of a character, such as a surrogate pair, a "\r\n" or a letter with its
// combining mark, drops everything, as does one with no character after it. The first line of the
// result must also have more characters than the text before the cursor. After eight blanks "
// return" has exactly eight and is dropped, while "   return" has nine and stays; a lone combining
// mark after "x = e" adds no character at all.
const HandlerCase handlerCases[] = {
    {"CursorInsideALine", {"func f() {\n", "    let a = b\n", "}\n"}, {1, 9}, {" = compute()"}, {"    let a = compute()"}},
    {"CursorAfterTenCharacters", {"let x = 12\n"}, {0, 10}, {"345"}, {"let x = 12345"}},
    {"WhitespaceOnlyPrefixIsLeftOut", {"    \n"}, {0, 4}, {"    return x", "x"}, {"    return x", std::nullopt}},
    {"CursorAtTheEndOfALastLineWithoutBreak", {"let a\n", "let b"}, {1, 5}, {"c", "\nc"}, {std::nullopt, std::nullopt}},
    {"CursorLineEqualToTheLineCount", {"let a\n"}, {1, 0}, {"c"}, {std::nullopt}},
    {"TextOfLineEndingsOnly", {"x = \n"}, {0, 4}, {"\n\n", "\r\n", ""}, {std::nullopt, std::nullopt, std::nullopt}},
    {"TextBeginningWithItsLineEnding", {"x = \n"}, {0, 4}, {"\nb"}, {std::nullopt}},
    {"BlankLinesAndTheFinalEndingAreLeftOut", {"x = \n"}, {0, 4}, {"a\n\nb\n"}, {"x = a\nb"}},
    {"SplitAtTheTextsOwnEndingOnly", {"x = \n"}, {0, 4}, {"a\nb\r\nc\r\n", "a\r\nb\n"}, {"x = a\nb\r\nc", "x = a\r\nb"}},
    {"CrLfInTheLineIsOneCharacter", {"a\r\n", "b = \r\n"}, {1, 4}, {"1"}, {"b = 1"}},
    {"CursorInsideTheCrLfOfItsLine", {"x = \r\n"}, {0, 5}, {"1"}, {std::nullopt}},
    {"CursorAfterACombiningMark", {QStringLiteral("e\u0301 = \n")}, {0, 5}, {"1"}, {QStringLiteral("e\u0301 = 1")}},
    {"CursorBeforeACombiningMark", {QStringLiteral("e\u0301 = \n")}, {0, 1}, {"1"}, {std::nullopt}},
    {"SuggestionOnlyMarkingTheLastCharacter", {"x = e\n"}, {0, 5}, {QStringLiteral("\u0301"), QStringLiteral("\u0301a")}, {std::nullopt, QStringLiteral("x = e\u0301a")}},
    {"CursorAfterAnEmojiSequence", {family + " + \n"}, {0, 11}, {"1"}, {family + " + 1"}},
    {"CursorInsideAnEmojiSequence", {family + " + \n"}, {0, 3}, {"1"}, {std::nullopt}},
    {"CursorAfterANonBmpLetter", {QStringLiteral("\U0001D465\n")}, {0, 2}, {" = 1"}, {QStringLiteral("\U0001D465 = 1")}},
    {"CursorInsideASurrogatePair", {QStringLiteral("\U0001D465\n")}, {0, 1}, {" = 1"}, {std::nullopt}},
    {"CrLfBeforeTheCursor", {"a\r\nb = \n"}, {0, 7}, {"1"}, {"a\r\nb = 1"}},
    {"FirstLineNoLongerThanTheBlankPrefix", {"        \n"}, {0, 8}, {"  return", "   return"}, {std::nullopt, "   return"}},
    {"BlankFirstLineAfterABlankPrefix", {"    \n"}, {0, 4}, {"      \nx"}, {std::nullopt}},
    {"NegativeCursorLine", {"x = \n"}, {-1, 4}, {"1"}, {std::nullopt}},
    {"NegativeCursorCharacter", {"x = \n"}, {0, -1}, {"1"}, {std::nullopt}},
    {"SurvivorsKeepTheirOrder", {"x = \n"}, {0, 4}, {"", "a", "\nb", "c\n", "\n"}, {std::nullopt, "x = a", std::nullopt, "x = c", std::nullopt}},
};

class FirstLineCompletionHandlerTable : public testing::TestWithParam<HandlerCase>
{
};

TEST_P(FirstLineCompletionHandlerTable, ReplacesTheCursorLineUpToTheCursor)
{
    const HandlerCase &handlerCase = GetParam();
    // The loop below reads both lists with one index, so a row with fewer results than texts would
    // read past the end.
    ASSERT_EQ(handlerCase.texts.size(), handlerCase.results.size());
    SuggestionRequest request;
    // The request's other fields keep their defaults; the lines and the cursor are all that this
    // test gives the handler to work from.
    request.lines = handlerCase.lines;
    request.cursorPosition = handlerCase.cursor;

    std::vector<CodeSuggestion> suggestions;
    std::vector<CodeSuggestion> expected;
    for (size_t index = 0; index < handlerCase.texts.size(); ++index) {
        suggestions.push_back(suggestionAt(handlerCase.cursor, index, handlerCase.texts[index]));
        // A dropped suggestion adds nothing to the expected list, so the survivors close up and
        // must keep their order.
        if (const std::optional<QString> &result = handlerCase.results[index]) {
            const qint64 line = handlerCase.cursor.line;
            expected.push_back(suggestionAt(handlerCase.cursor, index, *result));
            // The new text repeats what stands before the cursor, so the range has to cover that
            // part too. For a cursor at {0, 4} it runs from {0, 0} to {0, 4}, and inserting at the
            // cursor instead would double the prefix.
            expected.back().position = Position{line, 0};
            expected.back().range = CursorRange(Position{line, 0}, Position{line, handlerCase.cursor.character});
        }
    }

    const std::vector<CodeSuggestion> handled = FirstLineCompletionHandler().handle(request, suggestions);
    ASSERT_EQ(handled.size(), expected.size());
    for (size_t index = 0; index < handled.size(); ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(handled[index].text.toStdString(), expected[index].text.toStdString());
        EXPECT_EQ(handled[index], expected[index]) << "id, position and range";
        // Equality of suggestions leaves the model out, so it needs its own check.
        EXPECT_EQ(handled[index].modelId, expected[index].modelId);
    }
}

INSTANTIATE_TEST_SUITE_P(FirstLineCompletionHandler, FirstLineCompletionHandlerTable, testing::ValuesIn(handlerCases),
                         TestSupport::RowName());

} // namespace

// The suggestion's position keeps its own line, and the rest of what it carries stays.
TEST(FirstLineCompletionHandler, KeepsTheSuggestionsPositionAndComments)
{
    SuggestionRequest request;
    request.lines = {"x = \n"};
    request.cursorPosition = Position{0, 4};
    CodeSuggestion suggestion(QStringLiteral("s"), QStringLiteral("1"), Position{3, 2}, CursorRange(Position{0, 1}, Position{6, 0}));
    suggestion.middlewareComments = {QStringLiteral("kept")};

    const std::vector<CodeSuggestion> handled = FirstLineCompletionHandler().handle(request, {suggestion});
    ASSERT_EQ(handled.size(), 1u);
    EXPECT_EQ(handled[0].position, (Position{3, 0}));
    EXPECT_EQ(handled[0].range, CursorRange(Position{0, 0}, Position{0, 4}));
    // The comments take no part in equality either, hence the direct comparison.
    EXPECT_EQ(handled[0].middlewareComments, QStringList{QStringLiteral("kept")});
}

// The text before the cursor is the cursor line's: placed on another line it would replace that
// line's text with it.
TEST(FirstLineCompletionHandler, DropsASuggestionWhoseRangeStartsOnAnotherLine)
{
    SuggestionRequest request;
    request.lines = {"abcdefgh = 1;\n", "int b = 2;\n", "}\n"};
    request.cursorPosition = Position{1, 4};
    const auto startingOn = [](qint64 line) {
        return CodeSuggestion(QStringLiteral("s%1").arg(line), QStringLiteral("x"), Position{1, 4}, CursorRange(Position{line, 4}, Position{1, 4}));
    };

    const std::vector<CodeSuggestion> handled = FirstLineCompletionHandler().handle(request, {startingOn(0), startingOn(1), startingOn(2)});
    ASSERT_EQ(handled.size(), 1u);
    EXPECT_EQ(handled[0].id, QStringLiteral("s1"));
    EXPECT_EQ(handled[0].text, QStringLiteral("int x"));
}
