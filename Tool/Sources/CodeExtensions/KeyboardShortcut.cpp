#include "KeyboardShortcut.h"

#include <nlohmann/json.hpp>

namespace {

// A key code or mask is a whole number; nlohmann would silently cut 42.5 to 42.
int readCode(const nlohmann::json &object, const char *key)
{
    const nlohmann::json &value = object.at(key);
    if (!value.is_number_integer())
        throw nlohmann::json::type_error::create(302, std::string("type must be an integer, but is ") + value.type_name(), &value);
    return value.get<int>();
}

} // namespace

void to_json(nlohmann::json &json, const KeyboardShortcut &shortcut)
{
    json = nlohmann::json{{"keyCode", shortcut.keyCode}, {"modifiers", shortcut.modifiers}};
}

void from_json(const nlohmann::json &json, KeyboardShortcut &shortcut)
{
    shortcut.keyCode = readCode(json, "keyCode");
    shortcut.modifiers = readCode(json, "modifiers");
}
