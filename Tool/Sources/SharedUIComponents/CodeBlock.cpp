#include "CodeBlock.h"

#include "CodeHighlighting.h"

namespace {

QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

} // namespace

CodeBlock::CodeBlock(QObject *parent) : QObject(parent) {}

template<typename T>
void CodeBlock::assign(T &field, const T &value)
{
    if (field == value)
        return;
    field = value;
    highlighted_ = false;
    emit changed();
}

void CodeBlock::setCode(const QString &code) { assign(code_, code); }
void CodeBlock::setLanguage(const QString &language) { assign(language_, language); }
void CodeBlock::setStartLineIndex(int index) { assign(startLineIndex_, index); }
void CodeBlock::setScenario(const QString &scenario) { assign(scenario_, scenario); }
void CodeBlock::setColorScheme(const QString &scheme) { assign(dark_, scheme == QStringLiteral("dark")); }
void CodeBlock::setFirstLinePrecedingSpaceCount(int count) { assign(firstLinePrecedingSpaceCount_, count); }
void CodeBlock::setFont(const QFont &font) { assign(font_, font); }
void CodeBlock::setDroppingLeadingSpaces(bool dropping) { assign(droppingLeadingSpaces_, dropping); }
void CodeBlock::setProposedForegroundColor(const QColor &color) { assign(proposedForegroundColor_, color); }
void CodeBlock::setWrapCode(bool wrap) { assign(wrapCode_, wrap); }

void CodeBlock::highlightIfNeeded() const
{
    if (highlighted_)
        return;
    const QString text = QString(std::max(firstLinePrecedingSpaceCount_, 0), u' ') + code_;
    const AttributedString formatted = CodeHighlighting::highlightedCodeBlock(text, language_, scenario_, !dark_, font_);
    CodeHighlighting::Lines lines = CodeHighlighting::convertToCodeLines(formatted, middleDotColor(), droppingLeadingSpaces_, true);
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
    for (qsizetype index = 0; index < lines.size(); ++index)
        rows.append(QVariantMap{{QStringLiteral("number"), QString::number(startLineIndex_ + index + 1)},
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
    if (proposedForegroundColor_.isValid())
        return proposedForegroundColor_;
    return dark_ ? QColor(Qt::white) : QColor(Qt::black);
}

QColor CodeBlock::lineNumberColor() const { return withOpacity(baseColor(), 0.5); }
QColor CodeBlock::codeColor() const { return withOpacity(baseColor(), 0.3); }
QColor CodeBlock::middleDotColor() const { return CodeHighlighting::schemeColor(!dark_, 0.1); }
