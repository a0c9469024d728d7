/*
 * Converts the device-token params to and from JSON; all four keys are required, as at() throws on
 * a missing one.
 */
#include "AuthTokenRequest.h"

#include <SuggestionBasic/JsonInteger.h>
#include <Utils/JsonSupport.h>

#include <nlohmann/json.hpp>

void to_json(nlohmann::json &json, const AuthTokenRequest &record)
{
    json = nlohmann::json{
        {"deviceCode", record.deviceCode},
        {"userCode", record.userCode},
        {"expiresAt", record.expiresAt},
        {"intervalMs", record.intervalMs},
    };
}

void from_json(const nlohmann::json &json, AuthTokenRequest &record)
{
    // Fields are assigned one by one, so a throw leaves those before it already changed.
    json.at("deviceCode").get_to(record.deviceCode);
    json.at("userCode").get_to(record.userCode);
    record.expiresAt = readJsonInteger(json.at("expiresAt"));
    record.intervalMs = readJsonInteger(json.at("intervalMs"));
}
