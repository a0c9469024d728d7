#include <SuggestionBasic/SourceEditorContent.h>

#include <Support/QtPrinters.h>

#include <gtest/gtest.h>

TEST(LineAnnotation, ParsesKindLineAndMessage)
{
    struct Case
    {
        QString text;
        QString type;
        qint64 line;
        QString message;
    };
    // The type is the first word before the first colon, and the number must follow the second
    // colon directly: "a:b:+5x" gives 5 and "x", while the space in "a:b: 3 x" leads to the
    // fallback. Both extremes of qint64 parse; twenty digits overflow it.
    const Case cases[] = {
        {"error:main:12 cannot find x", "error", 12, "cannot find x"},
        {"error:main:12: cannot find x", "error", 12, ": cannot find x"},
        {"Warning Line:B:7 stale", "Warning", 7, "stale"},
        {"a:b:-2", "a", -2, ""},
        {"a:b:+5x", "a", 5, "x"},
        {"::0", "", 0, ""},
        {"  \t:b:1 m", "", 1, "m"},
        {" \tnote  x:b:3\tspaced out \n", "note", 3, "spaced out"},
        {"a:b:9223372036854775807", "a", 9223372036854775807LL, ""},
        {"a:b:-9223372036854775808 min", "a", std::numeric_limits<qint64>::min(), "min"},
        // The fallback: the whole text, untrimmed, as the message.
        {"a:b: 3 x", "", 0, "a:b: 3 x"},
        {"a:b:x", "", 0, "a:b:x"},
        {"a:b:-", "", 0, "a:b:-"},
        {"no colon here", "", 0, "no colon here"},
        {"only:one", "", 0, "only:one"},
        {"a:b:12345678901234567890 too big", "", 0, "a:b:12345678901234567890 too big"},
        {" broken ", "", 0, " broken "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const LineAnnotation annotation = LineAnnotation::parse(c.text);
        EXPECT_EQ(annotation.type, c.type);
        EXPECT_EQ(annotation.line, c.line);
        EXPECT_EQ(annotation.message, c.message);
    }
}

TEST(LineAnnotation, EditorContentParsesEveryTextInOrder)
{
    const QList<CursorRange> selections{{{1, 0}, {1, 3}}};
    // The second text has no colons, which shows that a text that fails to parse keeps its place
    // in the list.
    const SourceEditorContent content("x\ny\n", {"x\n", "y\n"}, selections, {1, 2}, 4, {"warning:f:2 late", "garbage"});
    EXPECT_EQ(content.content, "x\ny\n");
    EXPECT_EQ(content.lines, QStringList({"x\n", "y\n"}));
    EXPECT_EQ(content.selections, selections);
    EXPECT_EQ(content.cursorPosition, Position({1, 2}));
    EXPECT_EQ(content.cursorOffset, 4);
    ASSERT_EQ(content.lineAnnotations.size(), 2);
    EXPECT_EQ(content.lineAnnotations[0].type, "warning");
    EXPECT_EQ(content.lineAnnotations[0].line, 2);
    EXPECT_EQ(content.lineAnnotations[1].message, "garbage");

    EXPECT_TRUE(SourceEditorContent("", {}, {}, {}, 0, {}).lineAnnotations.isEmpty());
}
