/*
 * Converts the device-code answer to and from JSON under five required keys. All but
 * verificationUri are also the keys of AuthTokenRequest.
 */
#include "DeviceCodeResponse.h"

#include <SuggestionBasic/JsonInteger.h>
#include <Utils/JsonSupport.h>

#include <nlohmann/json.hpp>

void to_json(nlohmann::json &json, const DeviceCodeResponse &record)
{
    json = nlohmann::json{
        {"deviceCode", record.deviceCode},
        {"userCode", record.userCode},
        {"verificationUri", record.verificationUri},
        {"expiresAt", record.expiresAt},
        {"intervalMs", record.intervalMs},
    };
}

void from_json(const nlohmann::json &json, DeviceCodeResponse &record)
{
    // A throw part-way leaves the earlier fields changed, so the record is complete only after the
    // whole read.
    json.at("deviceCode").get_to(record.deviceCode);
    json.at("userCode").get_to(record.userCode);
    json.at("verificationUri").get_to(record.verificationUri);
    record.expiresAt = readJsonInteger(json.at("expiresAt"));
    record.intervalMs = readJsonInteger(json.at("intervalMs"));
}
