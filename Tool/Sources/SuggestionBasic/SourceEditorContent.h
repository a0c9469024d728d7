#pragma once

#include "CursorRange.h"
#include "LineAnnotation.h"

#include <QList>
#include <QString>
#include <QStringList>

// The editor's text and cursor. Each line carries its own line ending, so lines put back
// together are joined with no separator.
struct SourceEditorContent
{
    QString content;
    QStringList lines;
    // The first one is the main selection.
    QList<CursorRange> selections;
    Position cursorPosition;
    qint64 cursorOffset = 0;
    QList<LineAnnotation> lineAnnotations;

    // Parses every annotation text (see LineAnnotation::parse); never fails.
    SourceEditorContent(QString content, QStringList lines, QList<CursorRange> selections, Position cursorPosition,
                        qint64 cursorOffset, const QStringList &lineAnnotations);

    // The whole lines the first selection spans; a selection whose end line lies before its
    // start line gives the start line alone.
    QString selectedLinesContent() const;
};
