/*
 * Compares a name letter by letter with a fixed list, without allocating.
 */
#include "CredentialNames.h"

#include <array>

namespace {

// Written in camel case; an underscore may stand before each capital.
constexpr std::array<std::string_view, 5> names{"token", "accessToken", "refreshToken", "deviceCode", "state"};

char asciiLower(char letter)
{
    return letter >= 'A' && letter <= 'Z' ? char(letter - 'A' + 'a') : letter;
}

bool spells(std::string_view name, std::string_view camel)
{
    std::size_t at = 0;
    for (const char letter : camel) {
        // For "device_code" the "_" is skipped at the capital C; "devicecode" matches as well, but
        // "dev_icecode" fails at its "_".
        if (asciiLower(letter) != letter && at < name.size() && name[at] == '_')
            ++at;
        if (at == name.size() || asciiLower(name[at]) != asciiLower(letter))
            return false;
        ++at;
    }
    // Letters left over mean no match: "tokens" is not "token".
    return at == name.size();
}

} // namespace

bool CredentialNames::contains(std::string_view name)
{
    for (const std::string_view camel : names) {
        if (spells(name, camel))
            return true;
    }
    return false;
}
