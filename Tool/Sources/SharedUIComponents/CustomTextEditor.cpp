/*
 * Keeps a bound text and a QML text field in step and offers completions for the word before the
 * cursor. Outside changes enter through setText and are pushed into the field; typing comes back
 * through fieldTextChanged, which updates the text and asks the completion function for a new
 * list. A flag keeps the first path from setting off the second. The field is reached only through
 * its properties and invokable methods.
 */
#include "CustomTextEditor.h"

#include <QFontMetricsF>
#include <QKeyEvent>

// The default function returns no completions, so fieldTextChanged can call it without checking
// that one was set.
CustomTextEditor::CustomTextEditor(QObject *parent)
    : QObject(parent), completions_([](const QString &, const QStringList &, qsizetype, qsizetype) { return QStringList(); })
{
}

void CustomTextEditor::setText(const QString &text)
{
    if (text_ == text)
        return;
    text_ = text;
    emit textChanged();
    showFieldText();
}

void CustomTextEditor::setFont(const QFont &font)
{
    if (font_ == font)
        return;
    font_ = font;
    emit fontChanged();
}

void CustomTextEditor::setEditable(bool editable)
{
    if (isEditable_ == editable)
        return;
    isEditable_ = editable;
    if (textField_)
        textField_->setProperty("readOnly", !isEditable_);
    emit isEditableChanged();
}

void CustomTextEditor::setTextField(QQuickItem *field)
{
    if (textField_ == field)
        return;
    // Without this, the former field would go on submitting and overwriting the text.
    if (textField_) {
        textField_->removeEventFilter(this);
        disconnect(textField_, nullptr, this, nullptr);
    }
    textField_ = field;
    if (textField_) {
        textField_->setProperty("font", font_);
        textField_->setProperty("readOnly", !isEditable_);
        // The text goes in before the signal is connected, so filling a new field doesn't count as
        // typing.
        showFieldText();
        textField_->installEventFilter(this);
        connect(textField_, SIGNAL(textChanged()), this, SLOT(fieldTextChanged()));
    }
    emit textFieldChanged();
}

QString CustomTextEditor::fieldText() const
{
    return textField_ ? textField_->property("text").toString() : QString();
}

void CustomTextEditor::showFieldText()
{
    // Replacing the field's text resets its document, and with it the undo history.
    if (!textField_ || fieldText() == text_)
        return;
    // Setting the property makes the field emit textChanged during the call. The flag makes
    // fieldTextChanged return then, so a bound change isn't announced twice and opens no
    // completions.
    showingBoundText_ = true;
    textField_->setProperty("text", text_);
    showingBoundText_ = false;
}

void CustomTextEditor::fieldTextChanged()
{
    if (showingBoundText_)
        return;
    text_ = fieldText();
    emit textChanged();
    const auto [location, length] = partialWordRange(text_, textField_->property("cursorPosition").toInt());
    // No word list of the platform's own stands behind the list here: the caller's function fills it.
    setCompletionItems(completions_(text_, {}, location, length));
}

void CustomTextEditor::setCompletionItems(const QStringList &items)
{
    if (completionItems_ == items)
        return;
    completionItems_ = items;
    emit completionItemsChanged();
}

void CustomTextEditor::acceptCompletion(const QString &completion)
{
    if (!textField_ || !isEditable_)
        return;
    // Computed afresh, since the cursor may have moved after the list was made. The field's remove
    // takes start and end positions, not a length: for "foo ba" with the cursor at 6, the range is
    // {4, 2} and the call is remove(4, 6).
    const auto [location, length] = partialWordRange(fieldText(), textField_->property("cursorPosition").toInt());
    QMetaObject::invokeMethod(textField_, "remove", Q_ARG(int, int(location)), Q_ARG(int, int(location + length)));
    QMetaObject::invokeMethod(textField_, "insert", Q_ARG(int, int(location)), Q_ARG(QString, completion));
    // Cleared after the edits, because they trigger fieldTextChanged, which fills the list again.
    setCompletionItems({});
}

bool CustomTextEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == textField_ && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Shift+Return goes on to the field, and so does the keypad's Enter, which Qt reports as
        // Key_Enter.
        if (key->key() == Qt::Key_Return && !(key->modifiers() & Qt::ShiftModifier)) {
            emit submitted();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// Looks only backwards from the cursor: "foo_bar" at 5 gives {0, 5}, leaving "ar" out. After a
// space or at the start of the text the length is 0.
std::pair<qsizetype, qsizetype> CustomTextEditor::partialWordRange(const QString &text, qsizetype cursor)
{
    const qsizetype end = std::clamp<qsizetype>(cursor, 0, text.size());
    qsizetype start = end;
    while (start > 0 && (text[start - 1].isLetterOrNumber() || text[start - 1] == u'_'))
        --start;
    return {start, end - start};
}

double CustomTextEditor::autoresizingHeight(double width, double maxHeight) const
{
    // Empty text is measured by a sample, so the editor keeps the height of a line.
    const QString measured = text_.isEmpty() ? QStringLiteral("Hi") : text_;
    const QRectF bounds = QFontMetricsF(font_).boundingRect(QRectF(0, 0, std::max(width, 1.0), 1e9), Qt::TextWordWrap, measured);
    // The 3 is added after the limit: with a maximum of 100, a text 250 high gives 103.
    return std::min(bounds.height(), maxHeight) + 3;
}
