/*
 * Builds a request by moving its by-value strings, lists and URL into the members, which spares a
 * copy of the document's text. The values are stored unchecked, so code that indexes lines by the
 * cursor tests the position first, as FirstLineCompletionHandler does.
 */
#include "SuggestionRequest.h"

SuggestionRequest::SuggestionRequest(QUrl fileURL, QString relativePath, QString content, QString originalContent, QStringList lines,
                                     Position cursorPosition, qint64 cursorOffset, qint64 tabSize, qint64 indentSize,
                                     bool usesTabsForIndentation, std::vector<RelevantCodeSnippet> relevantCodeSnippets)
    : fileURL(std::move(fileURL)), relativePath(std::move(relativePath)), content(std::move(content)),
      originalContent(std::move(originalContent)), lines(std::move(lines)), cursorPosition(cursorPosition), cursorOffset(cursorOffset),
      tabSize(tabSize), indentSize(indentSize), usesTabsForIndentation(usesTabsForIndentation),
      relevantCodeSnippets(std::move(relevantCodeSnippets))
{
}
