#pragma once

#include "KeyboardShortcut.h"

#include <QString>
#include <QStringView>

#include <optional>

// The name of a global shortcut with the shortcut that applies until the user chooses another.
struct KeyboardShortcutName
{
    QString rawValue;
    std::optional<KeyboardShortcut> defaultShortcut;

    friend bool operator==(const KeyboardShortcutName &, const KeyboardShortcutName &) = default;
};

// The raw name of the shortcut that asks for a suggestion.
inline constexpr QStringView getSuggestionShortcutRawName = u"GetSuggestion";

// "GetSuggestion" with Option + Backslash; made once, on first use, and handed out as copies.
KeyboardShortcutName getSuggestionShortcut();
