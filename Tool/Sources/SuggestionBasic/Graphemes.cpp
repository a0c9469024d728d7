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

// A code point of a script of its own, which decides the script of the text around it; common,
// inherited and unknown ones take their neighbours'.
bool hasOwnScript(char32_t codePoint)
{
    return QChar::script(codePoint) > QChar::Script_Common;
}

// The position of the text's first code point with a script of its own, or the text's size.
qsizetype firstWithOwnScript(QStringView text)
{
    qsizetype index = 0;
    while (index < text.size()) {
        const char32_t codePoint = firstCodePoint(text, index);
        if (hasOwnScript(codePoint))
            break;
        index += QChar::requiresSurrogates(codePoint) ? 2 : 1;
    }
    return index;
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
    // In ASCII text every code unit starts a character, but for the LF of a CR LF, itself white
    // space.
    if (scanAscii(text.utf16(), text.size()).ascii)
        return std::all_of(text.begin(), text.end(), [](QChar unit) { return unit.isSpace(); });
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    for (qsizetype start = 0; start < text.size(); start = boundaries.toNextBoundary()) {
        if (!QChar::isSpace(firstCodePoint(text, start)))
            return false;
    }
    return true;
}

// The boundary finder segments a text by Unicode's default rules, then cuts each run of a script
// with rules of its own (the Indic scripts, Thai, Tibetan, Myanmar, Khmer) into syllables. A run
// takes the script of its first code point that has one of its own, so the common ones at the
// text's start take the script of what follows them, and the runs after the start begin at such
// code points. At a letter of a script of its own that starts a character, once an earlier code
// point has set the text's script, all of it starts afresh whatever follows: the default rules
// keep no state across a letter, a run of the letter's script goes on or starts there as it
// would, and a syllable starts there. Elsewhere (a mark, a common character, an emoji sequence,
// a regional indicator, a lone surrogate) what follows may join or split what came before.
qsizetype Graphemes::lastRestart(QStringView text)
{
    const qsizetype firstScripted = firstWithOwnScript(text);
    if (firstScripted == text.size())
        return 0;
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    boundaries.setPosition(text.size());
    for (qsizetype start = boundaries.toPreviousBoundary(); start > firstScripted; start = boundaries.toPreviousBoundary()) {
        const char32_t codePoint = firstCodePoint(text, start);
        if (QChar::isLetter(codePoint) && hasOwnScript(codePoint))
            return start;
    }
    return 0;
}
