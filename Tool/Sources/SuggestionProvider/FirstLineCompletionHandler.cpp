#include "FirstLineCompletionHandler.h"

#include <SuggestionBasic/Graphemes.h>
#include <SuggestionBasic/TextLines.h>

std::vector<CodeSuggestion> FirstLineCompletionHandler::handle(const SuggestionRequest &request, std::vector<CodeSuggestion> suggestions)
{
    std::vector<CodeSuggestion> kept;
    kept.reserve(suggestions.size());
    for (const CodeSuggestion &suggestion : suggestions) {
        if (std::optional<CodeSuggestion> replacement = reshaped(request, suggestion))
            kept.push_back(std::move(*replacement));
    }
    return kept;
}

std::optional<CodeSuggestion> FirstLineCompletionHandler::reshaped(const SuggestionRequest &request, const CodeSuggestion &suggestion)
{
    if (suggestion.text.isEmpty())
        return std::nullopt;
    const QString ending = TextLines::lineEnding(suggestion.text);
    QStringList pieces = TextLines::splitLines(suggestion.text, true, true);
    // A text that begins with its line ending starts below the cursor line, which it cannot
    // replace: its first line is then empty, and the checks below drop it.
    if (Graphemes::startsWith(suggestion.text, ending))
        pieces.prepend(QString());
    else if (pieces.isEmpty())
        return std::nullopt;

    // The cursor's column counts UTF-16 code units, as the editor and the range the caller cuts
    // with do; the lengths compared below count characters. A column inside a character has no
    // count of characters before it, and a cut there would split the user's character.
    const Position cursor = request.cursorPosition;
    if (cursor.line < 0 || cursor.character < 0 || cursor.line >= request.lines.size())
        return std::nullopt;
    const QString &line = request.lines[cursor.line];
    if (cursor.character >= line.size() || !Graphemes::isBoundary(line, cursor.character))
        return std::nullopt;
    const QStringView prefix = QStringView(line).first(cursor.character);
    const qint64 charactersBeforeCursor = Graphemes::count(prefix);

    QString firstLine = (Graphemes::isBlank(prefix) ? QString() : prefix.toString()) + pieces.first();
    if (Graphemes::isBlank(firstLine) || Graphemes::count(firstLine) - 1 < charactersBeforeCursor)
        return std::nullopt;
    pieces.first() = std::move(firstLine);

    CodeSuggestion replacement = suggestion;
    replacement.text = pieces.join(ending);
    replacement.position = Position{suggestion.position.line, 0};
    replacement.range = CursorRange(Position{suggestion.range.start.line, 0}, Position{suggestion.range.start.line, cursor.character});
    return replacement;
}
