/*
 * Turns the code and its settings into highlighted rows on demand. A change only clears a flag;
 * the next getter that needs the lines goes through highlightIfNeeded, which refills the line list
 * and the dropped indentation together.
 */
#include "CodeBlock.h"

#include "CodeHighlighting.h"

CodeBlock::CodeBlock(QObject *parent) : CodeViewProperties(true, parent)
{
    // Connected in the constructor, ahead of any outside listener, so a binding that rereads rows
    // on the same signal already finds the flag cleared.
    connect(this, &CodeViewProperties::changed, this, [this] { highlighted_ = false; });
}

void CodeBlock::highlightIfNeeded() const
{
    if (highlighted_)
        return;
    // The added spaces count towards the shared indentation: with 4 of them, "a" followed by a
    // line "    b" loses 4 on both lines. A negative count adds none.
    const QString text = QString(std::max(firstLinePrecedingSpaceCount_, 0), u' ') + code();
    const AttributedString formatted = CodeHighlighting::highlightedCodeBlock(text, language(), scenario(), !isDark(), font());
    CodeHighlighting::Lines lines = CodeHighlighting::convertToCodeLines(formatted, middleDotColor(), droppingLeadingSpaces(), true);
    highlightedCode_ = std::move(lines.code);
    commonPrecedingSpaceCount_ = lines.commonLeadingSpaceCount;
    highlighted_ = true;
}

int CodeBlock::commonPrecedingSpaceCount() const
{
    highlightIfNeeded();
    return commonPrecedingSpaceCount_;
}

const QList<AttributedString> &CodeBlock::highlightedCode() const
{
    highlightIfNeeded();
    return highlightedCode_;
}

QVariantList CodeBlock::rows() const
{
    QVariantList rows;
    const QList<AttributedString> &lines = highlightedCode();
    // The index counts from zero and the shown number from one: a start index of 9 labels the
    // first row "10".
    for (qsizetype index = 0; index < lines.size(); ++index)
        rows.append(QVariantMap{{QStringLiteral("number"), QString::number(startLineIndex() + index + 1)},
                                {QStringLiteral("html"), lines[index].toHtml()}});
    return rows;
}

QString CodeBlock::columnLabel() const
{
    const int count = commonPrecedingSpaceCount();
    return count > 0 ? QString::number(count + 1) : QString();
}

QColor CodeBlock::baseColor() const
{
    if (proposedForegroundColor().isValid())
        return proposedForegroundColor();
    return isDark() ? QColor(Qt::white) : QColor(Qt::black);
}

QColor CodeBlock::middleDotColor() const
{
    return CodeHighlighting::schemeColor(!isDark(), 0.1);
}
