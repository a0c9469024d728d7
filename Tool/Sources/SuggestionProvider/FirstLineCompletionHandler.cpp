#include "FirstLineCompletionHandler.h"

#include <SuggestionBasic/Graphemes.h>
#include <SuggestionBasic/TextLines.h>

std::vector<CodeSuggestion> FirstLineCompletionHandler::handle(const SuggestionRequest &request, std::vector<CodeSuggestion> suggestions)
{
    const std::optional<CursorLine> line = cursorLine(request);
    if (!line)
        return {};
    std::vector<CodeSuggestion> kept;
    kept.reserve(suggestions.size());
    for (const CodeSuggestion &suggestion : suggestions) {
        if (std::optional<CodeSuggestion> replacement = reshaped(*line, suggestion))
            kept.push_back(std::move(*replacement));
    }
    return kept;
}

std::optional<FirstLineCompletionHandler::CursorLine> FirstLineCompletionHandler::cursorLine(const SuggestionRequest &request)
{
    // The cursor's column counts UTF-16 code units, as the editor and the range the caller cuts
    // with do; the lengths compared count characters. A column inside a character has no
    // count of characters before it, and a cut there would split the user's character.
    const Position cursor = request.cursorPosition;
    if (cursor.line < 0 || cursor.character < 0 || cursor.line >= request.lines.size())
        return std::nullopt;
    const QString &line = request.lines[cursor.line];
    if (cursor.character >= line.size() || !Graphemes::isBoundary(line, cursor.character))
        return std::nullopt;
    const GraphemePrefix beforeCursor(QStringView(line).first(cursor.character));
    return CursorLine{cursor, beforeCursor.count(), beforeCursor.isBlank() ? GraphemePrefix() : beforeCursor};
}

std::optional<CodeSuggestion> FirstLineCompletionHandler::reshaped(const CursorLine &cursorLine, const CodeSuggestion &suggestion)
{
    // The text before the cursor comes from the cursor's line: a range on another line would put
    // it in place of that line's own text.
    if (suggestion.text.isEmpty() || suggestion.range.start.line != cursorLine.cursor.line)
        return std::nullopt;
    const QString ending = TextLines::lineEnding(suggestion.text);
    QStringList pieces = TextLines::splitLines(suggestion.text, true, true);
    // A text that begins with its line ending starts below the cursor line, which it cannot
    // replace: its first line is then empty, and the checks below drop it.
    if (Graphemes::startsWith(suggestion.text, ending))
        pieces.prepend(QString());
    else if (pieces.isEmpty())
        return std::nullopt;

    const GraphemePrefix &start = cursorLine.firstLineStart;
    if (start.isBlank(pieces.first()) || start.count(pieces.first()) - 1 < cursorLine.charactersBeforeCursor)
        return std::nullopt;

    CodeSuggestion replacement = suggestion;
    replacement.text = start.followedBy(pieces.join(ending));
    replacement.position = Position{suggestion.position.line, 0};
    replacement.range = CursorRange(Position{cursorLine.cursor.line, 0}, cursorLine.cursor);
    return replacement;
}
