/*
 * Cuts and counts text at the grapheme boundaries Qt finds; both cuts share one position search,
 * so first and dropFirst with the same count add up to the whole text.
 */
#include "GraphemeText.h"

#include <QTextBoundaryFinder>

namespace GraphemeText {

namespace {

// The UTF-16 position after the first `count` characters.
qsizetype positionAfter(const QString &text, qsizetype count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype position = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype next = finder.toNextBoundary();
        // Past the end the finder returns -1; the full length then stands in, which keeps the
        // callers' slices in range.
        if (next < 0)
            return text.size();
        position = next;
    }
    return position;
}

} // namespace

QString first(const QString &text, qsizetype count)
{
    return text.first(positionAfter(text, count));
}

QString dropFirst(const QString &text, qsizetype count)
{
    return text.sliced(positionAfter(text, count));
}

qsizetype count(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype characters = 0;
    while (finder.toNextBoundary() >= 0)
        ++characters;
    return characters;
}

} // namespace GraphemeText
