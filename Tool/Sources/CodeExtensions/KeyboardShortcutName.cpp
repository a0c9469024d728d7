/*
 * Builds the suggestion shortcut's name with its default in a function-local static, whose
 * initialisation is thread-safe.
 */
#include "KeyboardShortcutName.h"

KeyboardShortcutName getSuggestionShortcut()
{
    static const KeyboardShortcutName name{getSuggestionShortcutRawName.toString(),
                                           KeyboardShortcut{KeyboardShortcut::backslashKey, KeyboardShortcut::optionModifier}};
    return name;
}
