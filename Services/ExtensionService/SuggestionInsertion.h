#pragma once

#include <SuggestionBasic/CodeSuggestion.h>
#include <XPCShared/EditorContent.h>
#include <XPCShared/UpdatedContent.h>

// The editor content with a suggestion put in place of its range: the changed lines as one
// deletion and one insertion, and the cursor after the inserted text as the new selection.
UpdatedContent insertingSuggestion(const EditorContent &editorContent, const CodeSuggestion &suggestion);
