#pragma once

#include <nlohmann/json_fwd.hpp>

#include <QString>

// The agent's answer to "ferrowin/oauth-device-token" (accessToken is a credential).
struct AuthTokenResponse
{
    QString accessToken;
    QString username;
};

void to_json(nlohmann::json &json, const AuthTokenResponse &record);
void from_json(const nlohmann::json &json, AuthTokenResponse &record);
