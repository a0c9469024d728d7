#pragma once

#include <QFont>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>

// Keeps a multi-line text field (the TextArea of CustomTextEditorView.qml) in step with a text
// binding: Return without Shift submits instead of breaking the line, and after every edit by the
// user the caller's completion function fills the completion list for the word being typed.
// A text set from outside that differs from the field's replaces it and clears its undo history;
// the same text leaves the history alone.
class CustomTextEditor : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // The bound text.
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    // Applied when the field is attached, not later.
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY fontChanged)
    Q_PROPERTY(bool isEditable READ isEditable WRITE setEditable NOTIFY isEditableChanged)
    // The text field: an item with the properties of a TextEdit.
    Q_PROPERTY(QQuickItem *textField READ textField WRITE setTextField NOTIFY textFieldChanged)
    // The completion list now open; none of its entries is preselected.
    Q_PROPERTY(QStringList completionItems READ completionItems NOTIFY completionItemsChanged)

public:
    // The full text, the words proposed by the platform and the partial word's range (UTF-16
    // position and length).
    using Completions = std::function<QStringList(const QString &text, const QStringList &words, qsizetype location, qsizetype length)>;

    explicit CustomTextEditor(QObject *parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString &text);
    QFont font() const { return font_; }
    void setFont(const QFont &font);
    bool isEditable() const { return isEditable_; }
    void setEditable(bool editable);
    QQuickItem *textField() const { return textField_; }
    void setTextField(QQuickItem *field);
    QStringList completionItems() const { return completionItems_; }

    void setCompletions(Completions completions) { completions_ = std::move(completions); }

    // Replaces the word being typed with the chosen completion.
    Q_INVOKABLE void acceptCompletion(const QString &completion);

    // The growing editor's height where its container lets it take its natural height: its text
    // in its font at the width (one line of "Hi" when empty), at most maxHeight, plus 3 points.
    Q_INVOKABLE double autoresizingHeight(double width, double maxHeight) const;

    // The range of the word that ends at the position: letters, digits and "_".
    static std::pair<qsizetype, qsizetype> partialWordRange(const QString &text, qsizetype cursor);

signals:
    void textChanged();
    void fontChanged();
    void isEditableChanged();
    void textFieldChanged();
    void completionItemsChanged();
    // The user pressed Return without Shift.
    void submitted();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void fieldTextChanged();

private:
    QString fieldText() const;
    void showFieldText();
    void setCompletionItems(const QStringList &items);

    QString text_;
    QFont font_;
    bool isEditable_ = true;
    QPointer<QQuickItem> textField_;
    Completions completions_;
    QStringList completionItems_;
    // Set while the field's text is replaced from the binding, which is no edit by the user.
    bool showingBoundText_ = false;
};
