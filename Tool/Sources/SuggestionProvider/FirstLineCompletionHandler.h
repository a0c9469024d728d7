#pragma once

#include "CompletionHandler.h"

#include <SuggestionBasic/GraphemePrefix.h>

#include <optional>

// Turns each suggestion into a replacement of the cursor line from its start up to the cursor:
// the new first line is the line's text before the cursor (unless that is only white space)
// followed by the suggestion's first line. A suggestion that cannot be placed on the cursor line
// (its range starts on another line, or its text below it), or would add nothing visible, is
// dropped; blank lines inside a suggestion and its final line ending are left out. Lengths are compared in user-perceived characters; the cursor's column and
// the range's end are the editor's, in UTF-16 code units, so that the caller cuts the line where
// the cursor stands. A cursor inside a character places nothing.
class FirstLineCompletionHandler : public CompletionHandler
{
public:
    std::vector<CodeSuggestion> handle(const SuggestionRequest &request, std::vector<CodeSuggestion> suggestions) override;

private:
    // What every suggestion of a request is placed against. It is the same for all of them and
    // takes time in the length of the cursor line, so it is found once.
    struct CursorLine
    {
        Position cursor;
        qint64 charactersBeforeCursor = 0;
        // The text that each new first line starts with.
        GraphemePrefix firstLineStart;
    };

    // Nothing when the cursor is off its line or inside a character.
    static std::optional<CursorLine> cursorLine(const SuggestionRequest &request);
    // The suggestion as a replacement of the cursor line, or nothing when it is dropped.
    static std::optional<CodeSuggestion> reshaped(const CursorLine &cursorLine, const CodeSuggestion &suggestion);
};
