#include "TextLines.h"

#include <QTextBoundaryFinder>

namespace {

bool isLineBreak(QChar character)
{
    switch (character.unicode()) {
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0085:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

// The length of the line break that starts at index, 0 when none does. Every line break is a
// character of its own (nothing combines with it), so scanning code units finds exactly the
// breaks a walk over characters would.
qsizetype lineBreakLength(QStringView text, qsizetype index)
{
    if (!isLineBreak(text[index]))
        return 0;
    if (text[index] == u'\r' && index + 1 < text.size() && text[index + 1] == u'\n')
        return 2;
    return 1;
}

// Ends with suffix as a whole character sequence: "a\r\n" does not end with "\n".
bool endsWithCharacters(QStringView text, QStringView suffix)
{
    if (!text.endsWith(suffix))
        return false;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    graphemes.setPosition(text.size() - suffix.size());
    return graphemes.isAtBoundary();
}

QStringList split(QStringView text, bool omittingEmptyLines, const std::optional<QString> &onlySeparator)
{
    QStringList parts;
    const auto addPart = [&](QStringView part) {
        if (!omittingEmptyLines || !part.isEmpty())
            parts.append(part.toString());
    };
    qsizetype partStart = 0;
    qsizetype index = 0;
    while (index < text.size()) {
        const qsizetype length = lineBreakLength(text, index);
        if (length == 0) {
            ++index;
            continue;
        }
        if (!onlySeparator || text.sliced(index, length) == *onlySeparator) {
            addPart(text.sliced(partStart, index - partStart));
            partStart = index + length;
        }
        index += length;
    }
    addPart(text.sliced(partStart));
    return parts;
}

} // namespace

QString TextLines::lineEnding(QStringView text)
{
    if (text.endsWith(u"\r\n"))
        return QStringLiteral("\r\n");
    if (!text.isEmpty() && isLineBreak(text.back()))
        return QString(text.back());
    return QStringLiteral("\n");
}

QStringList TextLines::splitLines(QStringView text, bool omittingEmptyLines, bool onLineEndingOnly)
{
    return split(text, omittingEmptyLines, onLineEndingOnly ? std::optional(lineEnding(text)) : std::nullopt);
}

QStringList TextLines::breakLines(QStringView text, const std::optional<QString> &proposedLineEnding, bool appendLineBreakToLastLine)
{
    const QString own = lineEnding(text);
    const QString ending = proposedLineEnding.value_or(own);
    QStringList lines = split(text, false, own);
    for (qsizetype index = 0; index < lines.size(); ++index) {
        const bool isLast = index == lines.size() - 1;
        if ((!isLast || appendLineBreakToLastLine) && !endsWithCharacters(lines[index], ending))
            lines[index] += ending;
    }
    return lines;
}
