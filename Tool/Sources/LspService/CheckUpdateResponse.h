#pragma once

#include <nlohmann/json_fwd.hpp>

// The agent's answer to "ferrowin/check_update"; further keys of the answer are ignored.
struct CheckUpdateResponse
{
    bool result = false;
};

void to_json(nlohmann::json &json, const CheckUpdateResponse &record);
void from_json(const nlohmann::json &json, CheckUpdateResponse &record);
