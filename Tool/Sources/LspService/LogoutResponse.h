#pragma once

#include <nlohmann/json_fwd.hpp>

// The agent's answer to "ferrowin/logout".
struct LogoutResponse
{
    bool result = false;
};

void to_json(nlohmann::json &json, const LogoutResponse &record);
void from_json(const nlohmann::json &json, LogoutResponse &record);
