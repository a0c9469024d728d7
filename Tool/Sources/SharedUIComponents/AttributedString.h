#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>

#include <optional>

// Text with a foreground colour and a font per run; the runs cover the text in order, without
// gaps. Lengths and positions count UTF-16 units. A run without a colour takes the view's default.
class AttributedString
{
public:
    struct Run
    {
        qsizetype start = 0;
        qsizetype length = 0;
        std::optional<QColor> foreground;
        QFont font;

        bool operator==(const Run &other) const = default;
    };

    struct Range
    {
        qsizetype position = 0;
        qsizetype length = 0;
    };

    AttributedString() = default;
    AttributedString(const QString &text, std::optional<QColor> foreground, const QFont &font);

    const QString &text() const { return text_; }
    const QList<Run> &runs() const { return runs_; }

    void append(const QString &text, std::optional<QColor> foreground, const QFont &font);
    // The substring with its runs, clipped to the text.
    AttributedString mid(qsizetype position, qsizetype length) const;
    // The substrings at the ranges, each as mid gives it, in one walk over the runs: the ranges
    // come in the order of their positions.
    QList<AttributedString> parts(const QList<Range> &ranges) const;
    void removeFirst(qsizetype count);
    // Each `before` becomes `after` in the colour, keeping its font; runs are cut where a stretch
    // of `before` begins and ends.
    void replace(QChar before, QChar after, const QColor &foreground);

    // Rich text for a Text item: one span per run with its colour, white space kept.
    QString toHtml() const;

    bool operator==(const AttributedString &other) const = default;

private:
    QString text_;
    QList<Run> runs_;
};
