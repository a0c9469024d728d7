#pragma once

#include "CodeLanguage.h"
#include "CursorRange.h"
#include "LineAnnotation.h"
#include "SourceEditorContent.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// A snapshot of a source editor.
struct EditorInformation
{
    using SourceEditorContent = ::SourceEditorContent;
    using LineAnnotation = ::LineAnnotation;

    // The selected text and the uncut lines the range spans.
    struct SelectedCode
    {
        QString text;
        QStringList lines;
    };

    std::optional<SourceEditorContent> editorContent;
    QString selectedContent;
    // The lines the selection spans, uncut.
    QStringList selectedLines;
    QUrl documentURL;
    QUrl workspaceURL;
    QUrl projectRootURL;
    QString relativePath;
    CodeLanguage language;

    EditorInformation(std::optional<SourceEditorContent> editorContent, QString selectedContent, QStringList selectedLines,
                      QUrl documentURL, QUrl workspaceURL, QUrl projectRootURL, QString relativePath, CodeLanguage language);

    // The lines from the start line to the end line, both clamped into the list; none when the
    // end line lies before the start line. Columns are not looked at.
    static QStringList linesInRange(const QStringList &lines, const CursorRange &range);
    // The range's text (columns count UTF-16 code units) or, with fullLines, the whole spanned
    // lines; a range whose start lies after its end selects nothing.
    static SelectedCode selectedCode(const QStringList &lines, const CursorRange &range, bool fullLines);
    // The text of the range in the editor content (none without content).
    QString code(const CursorRange &range) const;
};
