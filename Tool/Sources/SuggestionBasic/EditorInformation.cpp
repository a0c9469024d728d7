/*
 * Cuts the text of a cursor range out of a document's lines. code hands the editor's lines to
 * selectedCode, which gets the spanned lines from linesInRange and then trims the columns. Lines
 * are joined with no separator, so each one has to carry its own line ending.
 */
#include "EditorInformation.h"

#include <algorithm>

EditorInformation::EditorInformation(std::optional<SourceEditorContent> editorContent, QString selectedContent,
                                     QStringList selectedLines, QUrl documentURL, QUrl workspaceURL, QUrl projectRootURL,
                                     QString relativePath, CodeLanguage language)
    : editorContent(std::move(editorContent)), selectedContent(std::move(selectedContent)), selectedLines(std::move(selectedLines)),
      documentURL(std::move(documentURL)), workspaceURL(std::move(workspaceURL)), projectRootURL(std::move(projectRootURL)),
      relativePath(std::move(relativePath)), language(std::move(language))
{
}

QStringList EditorInformation::linesInRange(const QStringList &lines, const CursorRange &range)
{
    if (range.end.line < range.start.line || lines.isEmpty())
        return {};
    const qint64 lastIndex = lines.size() - 1;
    const qint64 first = std::clamp<qint64>(range.start.line, 0, lastIndex);
    const qint64 last = std::min(std::max(range.end.line, first), lastIndex);
    return lines.mid(first, last - first + 1);
}

EditorInformation::SelectedCode EditorInformation::selectedCode(const QStringList &lines, const CursorRange &range, bool fullLines)
{
    if (range.end < range.start)
        return {};
    const QStringList spanned = linesInRange(lines, range);
    if (fullLines)
        return {spanned.join(QString()), spanned};
    if (spanned.isEmpty())
        return {};

    // A column below zero cuts nothing from the start and keeps nothing of the last line.
    QStringList cut = spanned;
    // The end is cut before the start because in a one-line range both are the same string, and
    // removing the start first would shift the end column. Columns 2 to 5 of "abcdefg" give
    // "abcde", then "cde".
    QString &last = cut.last();
    last.truncate(std::clamp<qint64>(range.end.character, 0, last.size()));
    QString &first = cut.first();
    first.remove(0, std::clamp<qint64>(range.start.character, 0, first.size()));
    return {cut.join(QString()), spanned};
}

QString EditorInformation::code(const CursorRange &range) const
{
    return selectedCode(editorContent ? editorContent->lines : QStringList(), range, false).text;
}
