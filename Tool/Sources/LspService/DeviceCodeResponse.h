#pragma once

#include <nlohmann/json_fwd.hpp>

#include <QString>

// The agent's answer to "ferrowin/oauth-device-code" (deviceCode is a credential).
struct DeviceCodeResponse
{
    QString deviceCode;
    QString userCode;
    QString verificationUri;
    qint64 expiresAt = 0;
    qint64 intervalMs = 0;
};

void to_json(nlohmann::json &json, const DeviceCodeResponse &record);
void from_json(const nlohmann::json &json, DeviceCodeResponse &record);
