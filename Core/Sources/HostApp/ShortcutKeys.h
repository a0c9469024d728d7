#pragma once

#include <CodeExtensions/KeyboardShortcut.h>

#include <QString>
#include <Qt>

#include <optional>

// Between the stored form of a shortcut (the virtual key codes and modifier masks of the
// platform the product was designed on) and what this window sees and shows.
class ShortcutKeys
{
public:
    ShortcutKeys() = delete;

    // The held modifiers and the key joined by "+", as Linux desktops write them: "Ctrl+Alt+Shift+Super+K".
    // No shortcut reads "⌥+\", the product's fixed text.
    static QString description(const std::optional<KeyboardShortcut> &shortcut);
    // Shift, Ctrl, Alt and the like, which a recorder waits past for the key they go with.
    static bool isModifierKey(int qtKey);
    // A pressed key with at least one modifier as a shortcut; nothing for keys without a stored
    // code or without a modifier.
    static std::optional<KeyboardShortcut> fromKeyPress(int qtKey, Qt::KeyboardModifiers modifiers);
};
