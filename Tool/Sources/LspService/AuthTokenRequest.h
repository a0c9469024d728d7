#pragma once

#include <nlohmann/json_fwd.hpp>

#include <QString>

// The params of "ferrowin/oauth-device-token": the four values of an earlier device-code answer,
// handed back unchanged (deviceCode is a credential).
struct AuthTokenRequest
{
    QString deviceCode;
    QString userCode;
    qint64 expiresAt = 0;
    qint64 intervalMs = 0;

    friend bool operator==(const AuthTokenRequest &, const AuthTokenRequest &) = default;
};

void to_json(nlohmann::json &json, const AuthTokenRequest &record);
void from_json(const nlohmann::json &json, AuthTokenRequest &record);
