#pragma once

#include "KeyboardShortcutName.h"

#include <Preferences/SharedUserDefaults.h>
#include <Preferences/UserDefaultsType.h>

#include <optional>

// Keeps the user's choice of a global shortcut in a settings store, by default the shared suite,
// under "HotKey-" + the shortcut's name. The stored object is the JSON text of the shortcut
// ({"keyCode": 42, "modifiers": 2048}), or "null" when the user removed the shortcut; without a
// stored choice, or with one that cannot be read, the name's default applies.
class KeyboardShortcutStore
{
public:
    KeyboardShortcutStore() = delete;

    static QString storageKey(const KeyboardShortcutName &name);

    // The user's shortcut, none when the user removed it, or the default when the user has not
    // chosen.
    static std::optional<KeyboardShortcut> shortcut(const KeyboardShortcutName &name,
                                                    const UserDefaultsType &store = *sharedUserDefaults());
    // Stores the user's choice; none records that the user removed the shortcut.
    static void setShortcut(const std::optional<KeyboardShortcut> &shortcut, const KeyboardShortcutName &name,
                            UserDefaultsType &store = *sharedUserDefaults());
    // Forgets the user's choice, so the default applies again.
    static void reset(const KeyboardShortcutName &name, UserDefaultsType &store = *sharedUserDefaults());
};
