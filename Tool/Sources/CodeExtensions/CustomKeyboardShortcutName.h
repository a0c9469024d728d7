#pragma once

// A place for the product's own shortcut names beside getSuggestionShortcut(); it holds none.
class CustomKeyboardShortcutName
{
public:
    CustomKeyboardShortcutName() = default;
};
