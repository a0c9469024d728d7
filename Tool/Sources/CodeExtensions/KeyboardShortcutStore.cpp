/*
 * Turns a shortcut choice into a stored object and back, keeping three states apart: no object, a
 * stored removal and a stored shortcut.
 */
#include "KeyboardShortcutStore.h"

#include <Preferences/StoredForm.h>

QString KeyboardShortcutStore::storageKey(const KeyboardShortcutName &name)
{
    return QStringLiteral("HotKey-") + name.rawValue;
}

std::optional<KeyboardShortcut> KeyboardShortcutStore::shortcut(const KeyboardShortcutName &name, const UserDefaultsType &store)
{
    const std::optional<QVariant> object = store.valueForKey(storageKey(name));
    if (!object)
        return name.defaultShortcut;
    // The outer optional is empty when the object cannot be read, the inner one when the user
    // removed the shortcut; only the former falls back to the default.
    const std::optional<std::optional<KeyboardShortcut>> stored = StoredForm::read<std::optional<KeyboardShortcut>>(*object);
    return stored ? *stored : name.defaultShortcut;
}

void KeyboardShortcutStore::setShortcut(const std::optional<KeyboardShortcut> &shortcut, const KeyboardShortcutName &name,
                                        UserDefaultsType &store)
{
    store.setValueForKey(StoredForm::write(shortcut), storageKey(name));
}

void KeyboardShortcutStore::reset(const KeyboardShortcutName &name, UserDefaultsType &store)
{
    store.setValueForKey(std::nullopt, storageKey(name));
}
