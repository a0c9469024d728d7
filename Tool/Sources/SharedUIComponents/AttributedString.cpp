#include "AttributedString.h"

AttributedString::AttributedString(const QString &text, std::optional<QColor> foreground, const QFont &font)
{
    append(text, std::move(foreground), font);
}

void AttributedString::append(const QString &text, std::optional<QColor> foreground, const QFont &font)
{
    if (text.isEmpty())
        return;
    runs_.append(Run{text_.size(), text.size(), std::move(foreground), font});
    text_ += text;
}

AttributedString AttributedString::mid(qsizetype position, qsizetype length) const
{
    const qsizetype begin = std::clamp<qsizetype>(position, 0, text_.size());
    const qsizetype end = std::clamp<qsizetype>(position + length, begin, text_.size());
    AttributedString part;
    for (const Run &run : runs_) {
        const qsizetype from = std::max(run.start, begin);
        const qsizetype to = std::min(run.start + run.length, end);
        if (from < to)
            part.append(text_.sliced(from, to - from), run.foreground, run.font);
    }
    return part;
}

void AttributedString::removeFirst(qsizetype count)
{
    *this = mid(count, text_.size() - count);
}

void AttributedString::splitAt(qsizetype position)
{
    for (qsizetype i = 0; i < runs_.size(); ++i) {
        Run &run = runs_[i];
        if (position > run.start && position < run.start + run.length) {
            Run tail = run;
            tail.start = position;
            tail.length = run.start + run.length - position;
            run.length = position - run.start;
            runs_.insert(i + 1, tail);
            return;
        }
    }
}

void AttributedString::replace(qsizetype start, qsizetype length, QChar replacement, const QColor &foreground)
{
    const qsizetype end = std::min(start + length, text_.size());
    if (start < 0 || start >= end)
        return;
    splitAt(start);
    splitAt(end);
    for (qsizetype i = start; i < end; ++i)
        text_[i] = replacement;
    for (Run &run : runs_)
        if (run.start >= start && run.start + run.length <= end)
            run.foreground = foreground;
}

QString AttributedString::toHtml() const
{
    QString html = QStringLiteral("<span style=\"white-space: pre\">");
    for (const Run &run : runs_) {
        const QString escaped = text_.sliced(run.start, run.length).toHtmlEscaped();
        if (run.foreground)
            html += QStringLiteral("<span style=\"color: %1\">%2</span>")
                        .arg(run.foreground->name(QColor::HexArgb), escaped);
        else
            html += escaped;
    }
    return html + QStringLiteral("</span>");
}
