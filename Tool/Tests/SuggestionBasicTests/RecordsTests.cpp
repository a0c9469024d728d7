/*
 * Covers the small value records for a text position, a range between two positions and a code
 * suggestion: their ordering, containment, hashing, equality and JSON form. Decoding fails as a
 * whole when a required key is missing or of the wrong kind, while the optional parts of a
 * suggestion fall back to empty. Ranges include both ends and may run backwards, since nothing
 * here reorders them.
 */
#include <SuggestionBasic/CodeSuggestion.h>
#include <SuggestionBasic/CursorRange.h>

#include <Support/QtPrinters.h>

#include <Utils/JsonSupport.h>

#include <QSet>

#include <gtest/gtest.h>

namespace {

CursorRange range(qint64 startLine, qint64 startCharacter, qint64 endLine, qint64 endCharacter)
{
    return {{startLine, startCharacter}, {endLine, endCharacter}};
}

const nlohmann::json suggestionJson = nlohmann::json::parse(R"({
    "text": "let x = 1",
    "position": {"line": 3, "character": 4},
    "id": "s1",
    "range": {"start": {"line": 3, "character": 0}, "end": {"line": 3, "character": 4}}
})");

} // namespace

TEST(Position, ReadableTextShowsTheLineOneBased)
{
    // Stored lines count from zero and only the line is raised by one for display, so {0, 4} reads
    // "[1, 4]" with its character unchanged.
    EXPECT_EQ(Position({0, 0}).readableText(), "[1, 0]");
    EXPECT_EQ(Position({0, 4}).readableText(), "[1, 4]");
    EXPECT_EQ(range(0, 0, 2, 5).description(), "[1, 0] - [3, 5]");
    EXPECT_EQ(CursorRange::outOfScope(), range(-1, -1, -1, -1));
}

TEST(Position, OrdersByLineThenCharacter)
{
    EXPECT_LT(Position({0, 9}), Position({1, 0}));
    EXPECT_LT(Position({1, 0}), Position({1, 1}));
    EXPECT_EQ(Position({2, 3}), Position({2, 3}));
}

TEST(CursorRange, ContainmentTests)
{
    // The end position itself belongs to the range: {2, 0} is inside and {2, 1} is the first
    // position after it.
    const CursorRange outer = range(1, 0, 2, 0);
    EXPECT_TRUE(outer.contains(Position{1, 0}));
    EXPECT_TRUE(outer.contains(Position{2, 0}));
    EXPECT_FALSE(outer.contains(Position{2, 1}));

    EXPECT_TRUE(outer.contains(range(1, 0, 2, 0)));
    // A range contains itself but does not strictly contain itself.
    EXPECT_FALSE(outer.strictlyContains(range(1, 0, 2, 0)));
    EXPECT_TRUE(outer.strictlyContains(range(1, 1, 1, 5)));

    // A range that encloses the outer one on both sides has neither end inside it, so this overlap
    // answers false. The next two each have one end inside: the end at {1, 0}, then the start at
    // {1, 5}.
    EXPECT_FALSE(outer.containsEitherEnd(range(0, 0, 3, 0)));
    EXPECT_TRUE(outer.containsEitherEnd(range(0, 0, 1, 0)));
    EXPECT_TRUE(outer.containsEitherEnd(range(1, 5, 9, 0)));
}

TEST(CursorRange, LinesAndCursor)
{
    EXPECT_TRUE(range(4, 1, 4, 9).isOneLine());
    // The count is end line minus start line plus one, so 1 to 3 gives 3. It is not held at zero:
    // the backward range 5 to 3 gives -1.
    EXPECT_EQ(range(1, 0, 3, 0).lineCount(), 3);
    EXPECT_EQ(range(5, 0, 3, 0).lineCount(), -1);
    EXPECT_EQ(CursorRange(Position{2, 7}), range(2, 7, 2, 7));
}

TEST(CursorRange, HashesOnItsFourNumbers)
{
    const QSet<CursorRange> set{range(0, 0, 1, 1), range(0, 0, 1, 1), range(0, 0, 1, 2)};
    EXPECT_EQ(set.size(), 2);
}

TEST(CursorRange, JsonRequiresBothEnds)
{
    const CursorRange decoded = nlohmann::json::parse(R"({"start":{"line":1,"character":2},"end":{"line":3,"character":4}})").get<CursorRange>();
    EXPECT_EQ(decoded, range(1, 2, 3, 4));
    EXPECT_EQ(nlohmann::json(decoded).dump(), R"({"end":{"character":4,"line":3},"start":{"character":2,"line":1}})");

    // The JSON library's own number conversion would cut 3.5 to 3 and wrap 9223372036854775808,
    // one above the largest qint64, to a negative value. Both have to throw instead, as do the
    // string and the boolean.
    for (const char *broken : {R"({"start":{"line":1,"character":2}})", R"({"start":{"line":1,"character":2},"end":{"line":3}})",
                               R"({"start":{"line":1,"character":2},"end":{"line":"3","character":4}})",
                               R"({"start":{"line":1,"character":2},"end":{"line":3.5,"character":4}})",
                               R"({"start":{"line":1,"character":2},"end":{"line":true,"character":4}})",
                               R"({"start":{"line":1,"character":2},"end":{"line":9223372036854775808,"character":4}})"}) {
        SCOPED_TRACE(broken);
        EXPECT_THROW(nlohmann::json::parse(broken).get<CursorRange>(), nlohmann::json::exception);
    }
}

TEST(CodeSuggestion, MiddlewareCommentsNeverFailTheDecode)
{
    for (const char *comments : {"", "null", "5", R"({"a":"b"})", R"(["a", 1])"}) {
        SCOPED_TRACE(comments);
        nlohmann::json json = suggestionJson;
        // The empty string is not valid JSON; it marks the row in which the key is left out
        // altogether.
        if (*comments)
            json["middlewareComments"] = nlohmann::json::parse(comments);
        const auto suggestion = json.get<CodeSuggestion>();
        // The list is taken whole or not at all: ["a", 1] gives an empty list, not one holding
        // "a".
        EXPECT_TRUE(suggestion.middlewareComments.isEmpty());
        EXPECT_EQ(nlohmann::json(suggestion)["middlewareComments"], nlohmann::json::array());
    }
    nlohmann::json json = suggestionJson;
    json["middlewareComments"] = {"kept", "both"};
    EXPECT_EQ(json.get<CodeSuggestion>().middlewareComments, QStringList({"kept", "both"}));
}

TEST(CodeSuggestion, EncodesTheFieldNamesAndLeavesOutAnAbsentModel)
{
    CodeSuggestion suggestion("s1", "let x = 1", {3, 4}, range(3, 0, 3, 4));
    nlohmann::json expected = suggestionJson;
    // An empty comment list is still written as [], unlike the model, whose key is missing when
    // there is no value.
    expected["middlewareComments"] = nlohmann::json::array();
    EXPECT_EQ(nlohmann::json(suggestion), expected);

    suggestion.modelId = "m-7";
    expected["modelId"] = "m-7";
    EXPECT_EQ(nlohmann::json(suggestion), expected);
    EXPECT_EQ(expected.get<CodeSuggestion>().modelId, "m-7");

    nlohmann::json nullModel = suggestionJson;
    // An explicit null reads the same as a missing key.
    nullModel["modelId"] = nullptr;
    EXPECT_FALSE(nullModel.get<CodeSuggestion>().modelId);
}

TEST(CodeSuggestion, RequiredKeysFailTheWholeDecode)
{
    for (const char *key : {"text", "position", "id", "range"}) {
        SCOPED_TRACE(key);
        nlohmann::json missing = suggestionJson;
        missing.erase(key);
        EXPECT_THROW(missing.get<CodeSuggestion>(), nlohmann::json::exception);
        nlohmann::json wrongKind = suggestionJson;
        // The number 7 is the wrong kind for all four keys, two of which hold strings and two
        // objects.
        wrongKind[key] = 7;
        EXPECT_THROW(wrongKind.get<CodeSuggestion>(), nlohmann::json::exception);
    }
}

TEST(CodeSuggestion, EqualityIgnoresCommentsAndModel)
{
    CodeSuggestion left("s1", "a", {0, 1}, range(0, 0, 0, 1), "m1");
    CodeSuggestion right = left;
    // The model and the comments are both changed before the comparison, so a test that cares
    // about either has to compare it separately.
    right.modelId.reset();
    right.middlewareComments = {"note"};
    EXPECT_EQ(left, right);
    right.text = "b";
    EXPECT_NE(left, right);
}
