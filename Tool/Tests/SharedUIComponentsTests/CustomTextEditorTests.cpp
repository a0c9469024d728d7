/*
 * Drives a text editor view with real key clicks and compares the editor object with the QML field
 * bound to it. SetUp shows the view with the text "hello", puts the cursor at its end and waits
 * for focus, which the typing tests rely on. Edits by the user travel from the field to the editor
 * and on to the completions callback, while texts set from outside go the other way and do not
 * call it.
 */
#include <Support/ViewHarness.h>

#include <SharedUIComponents/CustomTextEditor.h>

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QSignalSpy>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using TestSupport::waitUntil;

namespace {

const QByteArray editorView = R"(
import QtQuick
import Navello.SharedUIComponents
AutoresizingCustomTextEditorView { width: 300; maxHeight: 60 }
)";

struct CompletionCall
{
    QString text;
    qsizetype location;
    qsizetype length;
};

class CustomTextEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPixelSize(14);
        editor.setFont(font);
        editor.setText(QStringLiteral("hello"));
        editor.setCompletions([this](const QString &text, const QStringList &, qsizetype location, qsizetype length) {
            // Recorded before answering, so calls also holds those that got no suggestions. Only a
            // text ending in "wo" gets some.
            calls.append({text, location, length});
            return text.endsWith(QStringLiteral("wo")) ? QStringList{"world", "wonder"} : QStringList();
        });
        ASSERT_TRUE(harness.show(editorView, {{QStringLiteral("editor"), QVariant::fromValue(&editor)}}));
        field = harness.item(QStringLiteral("textField"));
        field->forceActiveFocus();
        field->setProperty("cursorPosition", editor.text().size());
        // Key clicks are sent to the window and handled by the item with active focus, so no test
        // may type before the field has it.
        ASSERT_TRUE(waitUntil([&] { return field->hasActiveFocus(); }));
    }

    void type(const QString &text)
    {
        // Each character is sent as Latin-1, so only characters of that set can be typed this way.
        for (QChar character : text)
            QTest::keyClick(&harness.view, character.toLatin1());
    }

    bool canUndo() const { return field->property("canUndo").toBool(); }

    QFont font;
    // The editor and the call list are declared before the harness, so they are still there while
    // the view is being destroyed.
    CustomTextEditor editor;
    QList<CompletionCall> calls;
    ViewHarness harness;
    QQuickItem *field = nullptr;
};

} // namespace

TEST_F(CustomTextEditorTest, returnSubmitsAndShiftReturnBreaksTheLine)
{
    QSignalSpy submits(&editor, &CustomTextEditor::submitted);
    QTest::keyClick(&harness.view, Qt::Key_Return);
    EXPECT_EQ(submits.count(), 1);
    EXPECT_EQ(editor.text(), QStringLiteral("hello"));

    QTest::keyClick(&harness.view, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(submits.count(), 1);
    EXPECT_EQ(editor.text(), QStringLiteral("hello\n"));

    // A line break that no key press brought does not submit.
    QMetaObject::invokeMethod(field, "insert", Q_ARG(int, 0), Q_ARG(QString, QStringLiteral("\n")));
    EXPECT_EQ(editor.text(), QStringLiteral("\nhello\n"));
    EXPECT_EQ(submits.count(), 1);
}

TEST_F(CustomTextEditorTest, typingCallsTheCompletionsWithTheWordsRangeAndNothingIsPreselected)
{
    type(QStringLiteral(" wo"));
    EXPECT_EQ(editor.text(), QStringLiteral("hello wo"));
    // One call per typed character: "hello ", "hello w" and "hello wo". The word begins at 6,
    // after the space, and its length grows from 0 to 2.
    ASSERT_EQ(calls.size(), 3);
    EXPECT_EQ(calls[0].text, QStringLiteral("hello "));
    EXPECT_EQ(std::pair(calls[0].location, calls[0].length), std::pair(qsizetype(6), qsizetype(0)));
    EXPECT_EQ(std::pair(calls[2].location, calls[2].length), std::pair(qsizetype(6), qsizetype(2)));
    EXPECT_EQ(editor.completionItems(), (QStringList{"world", "wonder"}));
    QObject *list = harness.root->findChild<QObject *>(QStringLiteral("completionList"));
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->property("visible").toBool());
    // An index of -1 means that no entry of the list is current.
    EXPECT_EQ(list->property("contentItem").value<QQuickItem *>()->property("currentIndex").toInt(), -1);

    // The choice replaces the word being typed, so "wo" becomes "world" and the text does not end
    // up as "hello woworld".
    editor.acceptCompletion(QStringLiteral("world"));
    EXPECT_EQ(editor.text(), QStringLiteral("hello world"));
    EXPECT_TRUE(editor.completionItems().isEmpty());
    EXPECT_FALSE(list->property("visible").toBool());
}

TEST_F(CustomTextEditorTest, aDifferentTextFromOutsideClearsTheUndoHistoryAndTheSameKeepsIt)
{
    type(QStringLiteral("!"));
    ASSERT_TRUE(canUndo());
    const qsizetype callsBefore = calls.size();
    // Setting an equal text must not reach the field as a new one, since that would throw the undo
    // history away.
    editor.setText(editor.text());
    EXPECT_TRUE(canUndo());

    editor.setText(QStringLiteral("replaced"));
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("replaced"));
    EXPECT_FALSE(canUndo());
    EXPECT_EQ(calls.size(), callsBefore) << "a text set from outside is no edit by the user";
}

TEST_F(CustomTextEditorTest, aReadOnlyEditorTakesNoTyping)
{
    editor.setEditable(false);
    type(QStringLiteral("xyz"));
    EXPECT_EQ(editor.text(), QStringLiteral("hello"));
    editor.setFont(QFont(QStringLiteral("DejaVu Serif"), 30));
    EXPECT_EQ(field->property("font").value<QFont>(), font) << "the font is applied once";
}

TEST_F(CustomTextEditorTest, growsWithItsTextUpToTheMaximum)
{
    // The height of one line, measured at a wrap width of 292 for the 300 wide editor. "Hi" only
    // has to fit on a single line. An empty editor is expected to be just as high.
    const double lineHeight = QFontMetricsF(font).boundingRect(QRectF(0, 0, 292, 1e9), Qt::TextWordWrap, QStringLiteral("Hi")).height();
    editor.setText(QString());
    EXPECT_DOUBLE_EQ(harness.root->implicitHeight(), lineHeight + 3);
    editor.setText(QStringLiteral("a\nb"));
    EXPECT_GT(harness.root->implicitHeight(), lineHeight + 3);
    editor.setText(QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8"));
    // Eight lines of a 14-pixel font need more than 60, so the text part stops at maxHeight, and
    // the 3 is still added on top.
    EXPECT_DOUBLE_EQ(harness.root->implicitHeight(), 60 + 3);
}
