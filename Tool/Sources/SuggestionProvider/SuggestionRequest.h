#pragma once

#include "RelevantCodeSnippet.h"

#include <SuggestionBasic/Position.h>

#include <QString>
#include <QStringList>
#include <QUrl>

#include <vector>

// One snapshot of the edited document, as the editor side hands it over. The cursor's character
// counts UTF-16 code units of its line, as every editor position does. The relative path, the original content, the
// cursor offset, the tab settings and the snippets are carried for the callers; the suggestion
// service does not read them.
struct SuggestionRequest
{
    QUrl fileURL;
    QString relativePath;
    QString content;
    QString originalContent;
    // The document's lines, each with its line break.
    QStringList lines;
    Position cursorPosition;
    qint64 cursorOffset = 0;
    qint64 tabSize = 0;
    qint64 indentSize = 0;
    bool usesTabsForIndentation = false;
    std::vector<RelevantCodeSnippet> relevantCodeSnippets;

    SuggestionRequest() = default;
    SuggestionRequest(QUrl fileURL, QString relativePath, QString content, QString originalContent, QStringList lines,
                      Position cursorPosition, qint64 cursorOffset, qint64 tabSize, qint64 indentSize, bool usesTabsForIndentation,
                      std::vector<RelevantCodeSnippet> relevantCodeSnippets);
};
