#include "Graphemes.h"

#include <Platform/WideVectors.h>

#include <QTextBoundaryFinder>

#include <algorithm>
#include <cstdint>

namespace {

char32_t firstCodePoint(QStringView text, qsizetype index)
{
    const QChar unit = text[index];
    if (unit.isHighSurrogate() && index + 1 < text.size() && text[index + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(unit, text[index + 1]);
    return unit.unicode();
}

// Whether the text is ASCII, and its CR LF pairs.
struct AsciiScan
{
    bool ascii = true;
    qint64 crLfPairs = 0;
};

// In ASCII text every code unit is a character of its own, except that CR LF is one: nothing
// below U+0080 extends or joins a character. Documents are mostly ASCII, and a boundary finder
// classifies every code unit of the text before it gives the first boundary. One pass finds
// whether the text is ASCII and counts its CR LF pairs. Both tests of every pair are made (no
// short-circuit, no early exit) and the pairs of a block are counted in 16 bits, so that the
// compiler takes the units in wide vectors: a document is hundreds of thousands of them.
NAVELLO_WIDE_VECTORS AsciiScan scanAscii(const char16_t *units, qsizetype size)
{
    constexpr qsizetype pairsPerBlock = 32768;
    char16_t allBits = size > 0 ? units[0] : 0;
    qint64 crLfPairs = 0;
    for (qsizetype blockStart = 1; blockStart < size; blockStart += pairsPerBlock) {
        const qsizetype blockEnd = std::min(size, blockStart + pairsPerBlock);
        std::uint16_t blockPairs = 0;
        for (qsizetype index = blockStart; index < blockEnd; ++index) {
            allBits |= units[index];
            blockPairs += std::uint16_t((units[index - 1] == u'\r') & (units[index] == u'\n'));
        }
        crLfPairs += blockPairs;
    }
    return {allBits < 0x80, crLfPairs};
}

} // namespace

qint64 Graphemes::count(QStringView text)
{
    const qsizetype size = text.size();
    const AsciiScan scan = scanAscii(text.utf16(), size);
    if (scan.ascii)
        return size - scan.crLfPairs;
    qint64 characters = 0;
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, text.data(), size);
    while (boundaries.toNextBoundary() != -1)
        ++characters;
    return characters;
}

bool Graphemes::startsWith(QStringView text, QStringView start)
{
    return text.startsWith(start) && isBoundary(text, start.size());
}

bool Graphemes::isBoundary(QStringView text, qint64 position)
{
    if (position < 0 || position > text.size())
        return false;
    if (position == 0 || position == text.size())
        return true;
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    boundaries.setPosition(position);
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
