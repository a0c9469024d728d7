/*
 * Declares a one-flag record, off by default, with equality by value and its conversions to and
 * from JSON.
 */
#pragma once

#include <nlohmann/json_fwd.hpp>

// The params of "ferrowin/oauth-device-code".
struct DeviceCodeRequest
{
    bool force = false;

    friend bool operator==(const DeviceCodeRequest &, const DeviceCodeRequest &) = default;
};

void to_json(nlohmann::json &json, const DeviceCodeRequest &record);
void from_json(const nlohmann::json &json, DeviceCodeRequest &record);
