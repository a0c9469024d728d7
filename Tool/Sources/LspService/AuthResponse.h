/*
 * Declares a one-flag record that starts as not authenticated, with its JSON conversions.
 */
#pragma once

#include <nlohmann/json_fwd.hpp>

// The agent's answer to "ferrowin/authentication".
struct AuthResponse
{
    bool authenticated = false;
};

void to_json(nlohmann::json &json, const AuthResponse &record);
void from_json(const nlohmann::json &json, AuthResponse &record);
