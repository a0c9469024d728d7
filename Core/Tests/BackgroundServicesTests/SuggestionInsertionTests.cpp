#include "RunningServices.h"

#include <Support/NamedRow.h>

namespace {

using namespace TestSupport;
using Json = RunningServices::Json;

// What the stand-in agent suggests when its script says nothing.
const QString standInSuggestion = QStringLiteral("// completion from the stand-in agent");

struct InsertionCase
{
    const char *name;
    // The cursor's line; the cursor stands where the line is split.
    QString beforeCursor;
    QString afterCursor;
    // The line of the agent's range, counted from the cursor's; another line places nothing.
    int agentRangeLine = 0;
};

using TestSupport::PrintTo;

// The position in the text that the offset names, lines ending at line feeds.
Position positionAt(const QString &text, qsizetype offset)
{
    const QStringView before = QStringView(text).first(offset);
    return Position{before.count(u'\n'), offset - (before.lastIndexOf(u'\n') + 1)};
}

const InsertionCase insertionCases[] = {
    {"Ascii", QStringLiteral("let ab"), QStringLiteral(" = 1\n")},
    {"Emoji", QStringLiteral("\U0001F600"), QStringLiteral("ab\n")},
    {"CombiningMark", QStringLiteral("e\u0301"), QStringLiteral("x = 1;\n")},
    {"ZwjSequence", QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467 = "), QStringLiteral("family\n")},
    {"CrLf", QStringLiteral("a\r\nb = "), QStringLiteral("c\r\n")},
    {"NonBmpLetter", QStringLiteral("\U0001D465 = "), QStringLiteral("y\n")},
    {"AgentRangeOnTheLineBefore", QStringLiteral("int "), QStringLiteral("b = 2;\n"), -1},
    {"AgentRangeOnTheLineAfter", QStringLiteral("int "), QStringLiteral("b = 2;\n"), 1},
};

// The stand-in's default answer has its range at the cursor; a row with its range elsewhere
// scripts the answer.
Json agentScriptFor(const InsertionCase &row)
{
    if (row.agentRangeLine == 0)
        return Json::object();
    const Json at = {{"line", 1 + row.agentRangeLine}, {"character", row.beforeCursor.size()}};
    const Json completion = {{"insertText", standInSuggestion.toStdString()}, {"id", "c-1"}, {"range", {{"start", at}, {"end", at}}}};
    return Json{{"methods", {{"ferrowin/stream-completions", {{"result", {{"prompt", ""}, {"completions", {completion}}}}}}}}};
}

class SuggestionInsertion : public testing::TestWithParam<InsertionCase>
{
};

// The editor's column counts UTF-16 code units: the reply holds the user's text on both sides of
// the suggestion as it was, and puts the cursor right after the suggestion. A suggestion the
// agent places on another line than the cursor's changes nothing.
TEST_P(SuggestionInsertion, KeepsTheUsersTextAroundTheSuggestion)
{
    const InsertionCase &row = GetParam();
    RunningServices services(QStringLiteral("external-link-v2"), agentScriptFor(row));
    EditorContent editor;
    editor.lines = {QStringLiteral("abcdefgh = 1;\n"), row.beforeCursor + row.afterCursor, QStringLiteral("last\n")};
    editor.content = editor.lines.join(QString());
    editor.uti = QStringLiteral("public.swift-source");
    editor.cursorPosition = Position{1, row.beforeCursor.size()};
    editor.tabSize = 4;
    editor.indentSize = 4;
    const QString expected = editor.lines[0] + row.beforeCursor + standInSuggestion + row.afterCursor + editor.lines[2];
    const Position afterSuggestion = positionAt(expected, editor.lines[0].size() + row.beforeCursor.size() + standInSuggestion.size());

    const std::pair<const char *, std::optional<UpdatedContent>> replies[] = {
        {"getSuggestedCode", await(services.client->getSuggestedCode(editor))},
        {"getRealtimeSuggestedCode", await(services.client->getRealtimeSuggestedCode(editor))},
    };
    for (const auto &[method, updated] : replies) {
        SCOPED_TRACE(method);
        if (row.agentRangeLine != 0) {
            EXPECT_EQ(updated, std::nullopt) << "the user's text stays as it is";
            continue;
        }
        ASSERT_TRUE(updated);
        EXPECT_EQ(updated->content.toStdString(), expected.toStdString());
        QStringList changedLines = editor.lines;
        Modification::apply(changedLines, updated->modifications);
        EXPECT_EQ(changedLines.join(QString()).toStdString(), expected.toStdString()) << "the modifications make the same text";
        ASSERT_TRUE(updated->newSelection);
        EXPECT_EQ(updated->newSelection->description().toStdString(), CursorRange(afterSuggestion).description().toStdString());
    }
}

INSTANTIATE_TEST_SUITE_P(ExtensionServiceCalls, SuggestionInsertion, testing::ValuesIn(insertionCases), TestSupport::RowName());

} // namespace
