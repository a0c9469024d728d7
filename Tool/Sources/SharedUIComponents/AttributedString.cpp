/*
 * Keeps a text and its styled runs in step while the two are built, cut, recoloured and rendered.
 * Text grows only in append, which puts a new run at the old end, so runs stay ordered, gapless
 * and never empty. Cutting goes through parts, which rebases the copied runs to start at zero; mid
 * and removeFirst are thin wrappers over it.
 */
#include "AttributedString.h"

AttributedString::AttributedString(const QString &text, std::optional<QColor> foreground, const QFont &font)
{
    append(text, std::move(foreground), font);
}

void AttributedString::append(const QString &text, std::optional<QColor> foreground, const QFont &font)
{
    if (text.isEmpty())
        return;
    // The run's start is the text's size before it grows, so the run has to be recorded before the
    // text is appended.
    runs_.append(Run{text_.size(), text.size(), std::move(foreground), font});
    text_ += text;
}

AttributedString AttributedString::mid(qsizetype position, qsizetype length) const
{
    return parts({Range{position, length}}).front();
}

QList<AttributedString> AttributedString::parts(const QList<Range> &ranges) const
{
    QList<AttributedString> parts;
    parts.reserve(ranges.size());
    // A run that ends before one range begins ends before every later one: the walk goes on from
    // the first run that reaches into the range.
    qsizetype firstRun = 0;
    for (const Range &range : ranges) {
        // Out-of-range requests shrink instead of failing: on 5 units, {3, 10} gives 3 to 5 and
        // {9, 2} gives an empty part at 5. Using begin as the lower bound for end also turns a
        // negative length into an empty part.
        const qsizetype begin = std::clamp<qsizetype>(range.position, 0, text_.size());
        const qsizetype end = std::clamp<qsizetype>(range.position + range.length, begin, text_.size());
        while (firstRun < runs_.size() && runs_[firstRun].start + runs_[firstRun].length <= begin)
            ++firstRun;
        // firstRun itself stays put, because the last run of this range may reach into the next
        // one too.
        qsizetype endRun = firstRun;
        while (endRun < runs_.size() && runs_[endRun].start < end)
            ++endRun;
        AttributedString part;
        part.text_ = text_.sliced(begin, end - begin);
        part.runs_.reserve(endRun - firstRun);
        for (qsizetype index = firstRun; index < endRun; ++index) {
            const Run &run = runs_[index];
            const qsizetype from = std::max(run.start, begin);
            const qsizetype to = std::min(run.start + run.length, end);
            // False for an empty range that falls inside a run, which would otherwise leave a run
            // of length zero.
            if (from < to)
                part.runs_.append(Run{from - begin, to - from, run.foreground, run.font});
        }
        parts.append(std::move(part));
    }
    return parts;
}

void AttributedString::removeFirst(qsizetype count)
{
    *this = mid(count, text_.size() - count);
}

void AttributedString::replace(QChar before, QChar after, const QColor &foreground)
{
    // True where a stretch of `before` starts or stops. It reads the unit before index, so callers
    // ask only past a run's start. In "a b" as one run, a space cuts at 1 and 2, giving three
    // runs.
    const auto cutsRun = [&](qsizetype index) { return (text_.at(index) == before) != (text_.at(index - 1) == before); };
    // The runs are counted first and their list allocated once: for a long line, growing it step
    // by step (each step copying the runs into fresh memory) cost more than all the rest.
    qsizetype count = runs_.size();
    for (const Run &run : runs_)
        for (qsizetype index = run.start + 1; index < run.start + run.length; ++index)
            count += cutsRun(index);
    QList<Run> replaced;
    replaced.reserve(count);
    for (const Run &run : runs_) {
        for (qsizetype index = run.start; index < run.start + run.length; ++index) {
            if (index == run.start || cutsRun(index))
                replaced.append(Run{index, 0, text_.at(index) == before ? std::optional(foreground) : run.foreground, run.font});
            ++replaced.back().length;
        }
    }
    runs_ = std::move(replaced);
    // Comes last because cutsRun reads the old characters. One unit replaces one unit, so the run
    // positions stay valid.
    text_.replace(before, after);
}

QString AttributedString::toHtml() const
{
    QString html = QStringLiteral("<span style=\"white-space: pre\">");
    for (const Run &run : runs_) {
        // Escaping follows the slicing, since run positions count unescaped units.
        const QString escaped = text_.sliced(run.start, run.length).toHtmlEscaped();
        if (run.foreground)
            html += QStringLiteral("<span style=\"color: %1\">%2</span>")
                        .arg(run.foreground->name(QColor::HexArgb), escaped);
        else
            html += escaped;
    }
    return html + QStringLiteral("</span>");
}
