#pragma once

#include <string_view>

// The rule every place that keeps credentials out of logs, error texts and replies shares: a
// member named "token", "accessToken", "refreshToken", "deviceCode" or "state" holds one. A name
// matches in any letter case and in snake case too ("access_token", "DEVICE_CODE"), as the agent
// and the sign-in interface may spell it either way.
class CredentialNames
{
public:
    CredentialNames() = delete;

    // The name is UTF-8, as JSON member names are.
    static bool contains(std::string_view name);
};
