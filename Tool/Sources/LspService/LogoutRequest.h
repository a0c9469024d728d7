#pragma once

#include <nlohmann/json_fwd.hpp>

// The params of "ferrowin/logout": nothing, written as {}.
struct LogoutRequest
{
    friend bool operator==(const LogoutRequest &, const LogoutRequest &) = default;
};

void to_json(nlohmann::json &json, const LogoutRequest &record);
// Any JSON value reads as the empty record.
void from_json(const nlohmann::json &json, LogoutRequest &record);
