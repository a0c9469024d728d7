/*
 * Pins the JSON form of the editor records and the way a selection is cut out of the lines.
 * sampleContent() and sampleJson describe the same value as a record and as JSON; the tests alter
 * a copy of one and compare it with the other, so both have to be changed together. The decoding
 * and selection cases are table rows, and each runs as a test of its own.
 */
#include <XPCShared/EditorContent.h>
#include <XPCShared/UpdatedContent.h>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <Support/NamedRow.h>

namespace {

using nlohmann::json;

// Only the limit varies. Offset 4 is the "a" of "let a = 1", and the selection from 4 to 5 covers
// just that letter.
EditorContent sampleContent(std::optional<qint64> lineLimit)
{
    return EditorContent{QStringLiteral("let a = 1\n"), {QStringLiteral("let a = 1\n")}, QStringLiteral("public.swift-source"), Position{0, 4}, 4,
                         {EditorContent::Selection{Position{0, 4}, Position{0, 5}}}, 4, 2, false, lineLimit};
}

// Matches sampleContent(std::nullopt), so it has no limit key; the tests add one to a copy.
const json sampleJson = json::parse(R"({"content": "let a = 1\n", "lines": ["let a = 1\n"], "uti": "public.swift-source",
    "cursorPosition": {"line": 0, "character": 4}, "cursorOffset": 4,
    "selections": [{"start": {"line": 0, "character": 4}, "end": {"line": 0, "character": 5}}],
    "tabSize": 4, "indentSize": 2, "usesTabsForIndentation": false})");

TEST(EditorContentRecord, TheLineLimitIsWrittenUnderItsWireSpellingOnlyWhenPresent)
{
    EXPECT_EQ(json(sampleContent(std::nullopt)), sampleJson);
    json withZero = sampleJson;
    // Zero is a limit like any other and is written out, not dropped as if it were none. The key's
    // spelling is part of the wire format, so correcting it on one side would lose the limit.
    withZero["suggesionLineLimit"] = 0;
    EXPECT_EQ(json(sampleContent(0)), withZero);
}

struct DecodingCase
{
    const char *name;
    std::function<void(json &)> change;
    // The inner optional is the limit that is read. A row that decodes to no limit has to spell
    // out std::optional<qint64>(), because a bare std::nullopt makes the outer optional empty and
    // means a refusal.
    std::optional<std::optional<qint64>> limit; // none: decoding fails
};

using TestSupport::PrintTo;

class EditorContentDecoding : public testing::TestWithParam<DecodingCase>
{
};

TEST_P(EditorContentDecoding, ReadsTheLimitAndRefusesMissingKeys)
{
    // A fresh copy for each row, so no change reaches the shared constant or another row.
    json text = sampleJson;
    GetParam().change(text);
    if (!GetParam().limit) {
        EXPECT_THROW(text.get<EditorContent>(), json::exception);
        return;
    }
    EXPECT_EQ(text.get<EditorContent>(), sampleContent(*GetParam().limit));
}

// LimitSpeltRight adds a key the reader does not know; it is ignored and the limit stays none. The
// refused rows lack a required key or hold the number 1 where a boolean is due, which is not
// converted.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditorContentDecoding,
    testing::Values(DecodingCase{"LimitMissing", [](json &) {}, std::optional<qint64>()},
                    DecodingCase{"LimitNull", [](json &text) { text["suggesionLineLimit"] = nullptr; }, std::optional<qint64>()},
                    DecodingCase{"LimitZero", [](json &text) { text["suggesionLineLimit"] = 0; }, std::optional<qint64>(0)},
                    DecodingCase{"LimitSpeltRight", [](json &text) { text["suggestionLineLimit"] = 3; }, std::optional<qint64>()},
                    DecodingCase{"TabSizeMissing", [](json &text) { text.erase("tabSize"); }, std::nullopt},
                    DecodingCase{"TabUseNotBoolean", [](json &text) { text["usesTabsForIndentation"] = 1; }, std::nullopt},
                    DecodingCase{"SelectionsMissing", [](json &text) { text.erase("selections"); }, std::nullopt}),
    TestSupport::RowName());

TEST(UpdatedContentRecord, AnAbsentSelectionIsLeftOutAndReadsBackAsNone)
{
    const UpdatedContent content{QStringLiteral("x"), std::nullopt, {}};
    EXPECT_EQ(json(content), json::parse(R"({"content": "x", "modifications": []})"));
    // A null selection is accepted when reading, although writing leaves the key out.
    EXPECT_EQ(json::parse(R"({"content": "x", "newSelection": null, "modifications": []})").get<UpdatedContent>(), content);
    // Unlike the selection, the modifications are required, which is why an empty list is still
    // written.
    EXPECT_THROW(json::parse(R"({"content": "x"})").get<UpdatedContent>(), json::exception);
}

TEST(UpdatedContentRecord, ASelectionAndModificationsTravelInTheirSharedForms)
{
    const UpdatedContent content{QStringLiteral("a\nb\n"), CursorRange(Position{1, 0}, Position{1, 1}),
                                 {Modification::inserted(1, {QStringLiteral("b\n")}), Modification::deleted(2, 3)}};
    // An insertion carries its line in _0 and its texts in _1. A deletion has both bounds in one
    // array, so deleted(2, 3) becomes "_0": [2, 3].
    const json expected = json::parse(R"({"content": "a\nb\n",
        "newSelection": {"start": {"line": 1, "character": 0}, "end": {"line": 1, "character": 1}},
        "modifications": [{"inserted": {"_0": 1, "_1": ["b\n"]}}, {"deleted": {"_0": [2, 3]}}]})");
    EXPECT_EQ(json(content), expected);
    EXPECT_EQ(expected.get<UpdatedContent>(), content);
}

struct SelectionCase
{
    const char *name;
    QStringList lines;
    EditorContent::Selection selection;
    // A null QString equals an empty one in Qt, so QString() stands for "nothing selected".
    QString expected;
};

class SelectedCode : public testing::TestWithParam<SelectionCase>
{
};

TEST_P(SelectedCode, CutsTheLinesInUtf16Units)
{
    EditorContent content = sampleContent(std::nullopt);
    // Only the lines are replaced; the content text stays that of the sample, so the expected code
    // can come from the lines alone.
    content.lines = GetParam().lines;
    EXPECT_EQ(content.selectedCode(GetParam().selection), GetParam().expected);
}

// The end is exclusive: 2 to 5 in "abcdefg" takes units 2, 3 and 4, "cde". Reversed bounds give
// nothing and are not swapped. Over two lines, the first is taken from unit 1 with its line feed,
// "b\n", and the second up to unit 1, "c". In the last row "文" is unit 1 and the emoji units 2 and
// 3, so 1 to 4 takes both whole.
INSTANTIATE_TEST_SUITE_P(
    Cases, SelectedCode,
    testing::Values(SelectionCase{"OneLine", {QStringLiteral("abcdefg")}, {{0, 2}, {0, 5}}, QStringLiteral("cde")},
                    SelectionCase{"Reversed", {QStringLiteral("abcdefg")}, {{0, 5}, {0, 2}}, QString()},
                    SelectionCase{"TwoLinesKeepTheirEndings", {QStringLiteral("ab\n"), QStringLiteral("cd\n")}, {{0, 1}, {1, 1}}, QStringLiteral("b\nc")},
                    // "中文" are one unit each, the emoji two (a surrogate pair).
                    SelectionCase{"CjkAndEmoji", {QStringLiteral("中文😀x")}, {{0, 1}, {0, 4}}, QStringLiteral("文😀")}),
    TestSupport::RowName());

} // namespace
