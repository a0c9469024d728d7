#include "ToastText.h"

#include <QTextBoundaryFinder>

namespace {

bool isLineBreak(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

// Where the kept lines end: before the line break that starts the line after the last one kept.
qsizetype endOfKeptLines(const QString &text, qsizetype limit)
{
    qsizetype lines = 1;
    for (qsizetype i = 0; i < limit; ++i) {
        if (!isLineBreak(text[i]))
            continue;
        if (lines == ToastText::maximumLines)
            return i;
        // CR LF is one break.
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        ++lines;
    }
    return limit;
}

} // namespace

QString ToastText::shortened(const QString &text)
{
    // A character may take several code units (a surrogate pair, combining marks); the finder
    // reads only this much of a text that may be megabytes long.
    constexpr qsizetype window = maximumCharacters * 8;
    const qsizetype looked = std::min(text.size(), window);
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text.constData(), looked);
    qsizetype end = 0;
    for (qsizetype count = 0; count < maximumCharacters && end < looked; ++count) {
        const qsizetype next = characters.toNextBoundary();
        if (next < 0)
            break;
        end = next;
    }
    end = endOfKeptLines(text, end);
    if (end == text.size())
        return text;
    while (end > 0 && text[end - 1].isSpace())
        --end;
    return text.left(end) + QStringLiteral("…");
}
