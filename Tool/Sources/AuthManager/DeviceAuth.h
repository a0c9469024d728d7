/*
 * Carries the reply to a device-code request. Since every field is optional, parsing alone proves
 * nothing complete: DomainService::login() checks the device code and verification address before
 * using them.
 */
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <QString>

#include <optional>

// The start of a device-code sign-in; deviceCode is a credential.
struct DeviceAuth
{
    std::optional<QString> deviceCode;
    std::optional<QString> userCode;
    std::optional<QString> verificationUri;
    std::optional<QString> verificationUriComplete;
    std::optional<qint64> expiresIn;
    std::optional<qint64> interval;

    friend bool operator==(const DeviceAuth &, const DeviceAuth &) = default;
};

void to_json(nlohmann::json &json, const DeviceAuth &record);
void from_json(const nlohmann::json &json, DeviceAuth &record);
