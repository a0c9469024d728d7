/*
 * Checks how positions in an editor are turned into text: the code inside a range, the lines a
 * range touches, and the content of the selected lines. Line numbers out of range are clamped to
 * the lines there are. Reversed ranges are not treated alike by the functions, and the tables pin
 * what each one gives.
 */
#include <SuggestionBasic/EditorInformation.h>

#include <Support/QtPrinters.h>

#include <gtest/gtest.h>

namespace {

CursorRange range(qint64 startLine, qint64 startCharacter, qint64 endLine, qint64 endCharacter)
{
    return {{startLine, startCharacter}, {endLine, endCharacter}};
}

// Each line keeps its line break, so joining lines gives the text back without adding any.
const QStringList threeLines{"ab\n", "cd\n", "ef\n"};

struct SelectedCodeCase
{
    const char *name;
    QStringList lines;
    CursorRange range;
    bool fullLines;
    QString text;
    // The lines the range touches, uncut, whatever fullLines says; empty for a reversed range.
    QStringList spanned;
};

} // namespace

TEST(EditorInformation, SelectedCode)
{
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // one character, two UTF-16 code units
    const SelectedCodeCase cases[] = {
        {"three lines", threeLines, range(0, 1, 2, 1), false, "b\ncd\ne", threeLines},
        {"three lines, full", threeLines, range(0, 1, 2, 1), true, "ab\ncd\nef\n", threeLines},
        {"one line", {"let x = 1"}, range(0, 4, 0, 5), false, "x", {"let x = 1"}},
        {"reversed columns", threeLines, range(1, 2, 1, 1), false, "", {}},
        {"reversed lines", threeLines, range(2, 0, 0, 1), false, "", {}},
        {"reversed lines, full", threeLines, range(2, 0, 0, 1), true, "", {}},
        {"columns past the line", threeLines, range(0, 9, 1, 9), false, "cd\n", {"ab\n", "cd\n"}},
        {"lines clamped below", threeLines, range(-4, 1, 0, 2), false, "b", {"ab\n"}},
        {"lines clamped above, cuts still apply", threeLines, range(7, 1, 9, 2), false, "f", {"ef\n"}},
        {"no lines", {}, range(0, 0, 3, 0), false, "", {}},
        {"no lines, full", {}, range(0, 0, 3, 0), true, "", {}},
        {"non-BMP character counts two columns", {"a" + emoji + "b"}, range(0, 1, 0, 3), false, emoji, {"a" + emoji + "b"}},
        {"negative columns", threeLines, range(0, -3, 1, -1), false, "ab\n", {"ab\n", "cd\n"}},
    };
    for (const SelectedCodeCase &c : cases) {
        SCOPED_TRACE(c.name);
        const EditorInformation::SelectedCode selected = EditorInformation::selectedCode(c.lines, c.range, c.fullLines);
        EXPECT_EQ(selected.text, c.text);
        EXPECT_EQ(selected.lines, c.spanned);
    }
}

TEST(EditorInformation, LinesInRangeClampsLineNumbers)
{
    struct Case
    {
        CursorRange range;
        QStringList lines;
    };
    const Case cases[] = {
        {range(-4, 0, 10, 0), threeLines},
        {range(7, 0, 9, 0), {"ef\n"}},
        {range(1, 5, 1, 0), {"cd\n"}},
        {range(2, 0, 1, 0), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.range.description().toStdString());
        EXPECT_EQ(EditorInformation::linesInRange(threeLines, c.range), c.lines);
    }
    EXPECT_EQ(EditorInformation::linesInRange({}, range(0, 0, 0, 0)), QStringList());
}

TEST(EditorInformation, CodeReadsTheEditorContent)
{
    EditorInformation information(SourceEditorContent("ab\ncd\nef\n", threeLines, {}, {}, 0, {}), "", {}, {}, {}, {}, "",
                                  CodeLanguage::plaintext());
    EXPECT_EQ(information.code(range(0, 1, 1, 1)), "b\nc");
    information.editorContent.reset();
    // Without editor content the same range gives an empty string.
    EXPECT_EQ(information.code(range(0, 1, 1, 1)), "");
}

TEST(SourceEditorContent, SelectedLinesContent)
{
    QStringList tenLines;
    for (int index = 0; index < 10; ++index)
        tenLines.append(QStringLiteral("line %1\n").arg(index));
    struct Case
    {
        const char *name;
        QStringList lines;
        QList<CursorRange> selections;
        QString content;
    };
    const Case cases[] = {
        {"reversed selection gives its start line", tenLines, {range(5, 0, 2, 0)}, "line 5\n"},
        {"spanned lines", tenLines, {range(1, 3, 2, 0), range(8, 0, 9, 0)}, "line 1\nline 2\n"},
        {"clamped", tenLines, {range(-1, 0, 40, 0)}, tenLines.join(QString())},
        {"no selection", tenLines, {}, ""},
        {"no lines", {}, {range(0, 0, 1, 0)}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SourceEditorContent("", c.lines, c.selections, {}, 0, {}).selectedLinesContent(), c.content);
    }
}
