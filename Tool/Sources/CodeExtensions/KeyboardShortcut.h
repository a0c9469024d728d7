#pragma once

#include <nlohmann/json_fwd.hpp>

// A key with its modifier keys, in the virtual key codes and modifier masks of the platform the
// product was designed on, so a stored shortcut means the same key everywhere.
struct KeyboardShortcut
{
    static constexpr int backslashKey = 42;
    static constexpr int optionModifier = 2048;

    int keyCode = 0;
    int modifiers = 0;

    friend bool operator==(const KeyboardShortcut &, const KeyboardShortcut &) = default;
};

// {"keyCode": 42, "modifiers": 2048}
void to_json(nlohmann::json &json, const KeyboardShortcut &shortcut);
void from_json(const nlohmann::json &json, KeyboardShortcut &shortcut);
