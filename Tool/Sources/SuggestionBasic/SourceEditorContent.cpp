/*
 * Builds the editor's content, parsing the annotation texts once at construction, and joins the
 * whole lines of the main selection on request.
 */
#include "SourceEditorContent.h"

#include <algorithm>

SourceEditorContent::SourceEditorContent(QString content, QStringList lines, QList<CursorRange> selections, Position cursorPosition,
                                         qint64 cursorOffset, const QStringList &lineAnnotations)
    : content(std::move(content)), lines(std::move(lines)), selections(std::move(selections)), cursorPosition(cursorPosition),
      cursorOffset(cursorOffset)
{
    // The parameter hides the member of the same name, hence this->.
    this->lineAnnotations.reserve(lineAnnotations.size());
    for (const QString &annotation : lineAnnotations)
        this->lineAnnotations.append(LineAnnotation::parse(annotation));
}

QString SourceEditorContent::selectedLinesContent() const
{
    if (selections.isEmpty() || lines.isEmpty())
        return {};
    const CursorRange &selection = selections.first();
    const qint64 lastIndex = lines.size() - 1;
    const qint64 first = std::clamp<qint64>(selection.start.line, 0, lastIndex);
    const qint64 last = std::min(std::max(selection.end.line, first), lastIndex);
    return lines.mid(first, last - first + 1).join(QString());
}
