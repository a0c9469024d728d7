/*
 * Replaces a range of the editor's text by joining the kept ends of its first and last lines with
 * the suggestion, splitting that into lines again and swapping whole lines.
 */
#include "SuggestionInsertion.h"

#include <algorithm>

namespace {

// The text's lines, each with its line feed but a last one without.
QStringList linesOf(const QString &text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype index = 0; index + 1 < lines.size(); ++index)
        lines[index].append(QLatin1Char('\n'));
    // Text ending in a line feed splits off an empty last piece: "a\nb\n" must give two lines, not
    // three. Empty text keeps its single empty line.
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

UpdatedContent insertingSuggestion(const EditorContent &editorContent, const CodeSuggestion &suggestion)
{
    QStringList lines = editorContent.lines;
    // The range may arrive with its ends reversed.
    const Position start = std::min(suggestion.range.start, suggestion.range.end);
    const Position end = std::max(suggestion.range.start, suggestion.range.end);
    // A start past the end gives lines.size(): both edge lines then read as empty, nothing is
    // deleted and the text is appended.
    const qint64 firstLine = std::clamp<qint64>(start.line, 0, lines.size());
    const qint64 lastLine = std::clamp<qint64>(end.line, firstLine, std::max<qint64>(firstLine, lines.size() - 1));
    const QString first = lines.value(firstLine);
    const QString last = lines.value(lastLine);
    const QString before = first.left(std::clamp<qint64>(start.character, 0, first.size()));
    const QString after = last.mid(std::clamp<qint64>(end.character, 0, last.size()));

    const QStringList inserted = linesOf(before + suggestion.text + after);
    QList<Modification> modifications;
    if (firstLine < lines.size())
        modifications.append(Modification::deleted(firstLine, std::min<qint64>(lastLine, lines.size() - 1)));
    modifications.append(Modification::inserted(firstLine, inserted));
    Modification::apply(lines, modifications);

    const QStringList suggestionLines = suggestion.text.split(QLatin1Char('\n'));
    const qint64 cursorLine = firstLine + suggestionLines.size() - 1;
    const qint64 cursorCharacter = (suggestionLines.size() == 1 ? before.size() : 0) + suggestionLines.last().size();
    const Position cursor{cursorLine, cursorCharacter};
    return UpdatedContent{lines.join(QString()), CursorRange(cursor, cursor), modifications};
}
