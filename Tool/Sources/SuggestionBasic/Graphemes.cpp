#include "Graphemes.h"

#include <QTextBoundaryFinder>

namespace {

// In ASCII text every code unit is a character of its own, except that CR LF is one: nothing
// below U+0080 extends or joins a character. Documents are mostly ASCII, and a boundary finder
// classifies every code unit of the text before it gives the first boundary.
bool isAscii(QStringView text)
{
    // No early exit, so that the compiler can take the units in vectors.
    char16_t allBits = 0;
    for (const QChar unit : text)
        allBits |= unit.unicode();
    return allBits < 0x80;
}

bool isCrLfAt(QStringView text, qsizetype index)
{
    return text[index] == u'\r' && index + 1 < text.size() && text[index + 1] == u'\n';
}

// The end of the character that starts at index.
qsizetype asciiCharacterEnd(QStringView text, qsizetype index)
{
    return index + (isCrLfAt(text, index) ? 2 : 1);
}

char32_t firstCodePoint(QStringView text, qsizetype index)
{
    const QChar unit = text[index];
    if (unit.isHighSurrogate() && index + 1 < text.size() && text[index + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(unit, text[index + 1]);
    return unit.unicode();
}

} // namespace

qint64 Graphemes::count(QStringView text)
{
    if (isAscii(text)) {
        // Both tests of every pair are made (no short-circuit), so that the compiler can take
        // the units in vectors: a document is hundreds of thousands of them.
        const char16_t *const units = text.utf16();
        qint64 crLfPairs = 0;
        for (qsizetype index = 1; index < text.size(); ++index)
            crLfPairs += int(units[index - 1] == u'\r') & int(units[index] == u'\n');
        return text.size() - crLfPairs;
    }
    qint64 characters = 0;
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    while (boundaries.toNextBoundary() != -1)
        ++characters;
    return characters;
}

QStringView Graphemes::prefix(QStringView text, qint64 count)
{
    if (count <= 0)
        return text.first(0);
    qsizetype end = 0;
    if (isAscii(text)) {
        for (qint64 taken = 0; taken < count && end < text.size(); ++taken)
            end = asciiCharacterEnd(text, end);
        return text.first(end);
    }
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    for (qint64 taken = 0; taken < count; ++taken) {
        const qsizetype next = boundaries.toNextBoundary();
        if (next == -1)
            break;
        end = next;
    }
    return text.first(end);
}

bool Graphemes::startsWith(QStringView text, QStringView start)
{
    if (!text.startsWith(start))
        return false;
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    boundaries.setPosition(start.size());
    return boundaries.isAtBoundary();
}

bool Graphemes::isBlank(QStringView text)
{
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    for (qsizetype start = 0; start < text.size(); start = boundaries.toNextBoundary()) {
        if (!QChar::isSpace(firstCodePoint(text, start)))
            return false;
    }
    return true;
}
