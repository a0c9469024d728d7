/*
 * Converts DeviceAuth to and from a JSON object under the same six keys in both directions.
 * Reading checks for an object first, then fills the record field by field.
 */
#include "DeviceAuth.h"

#include <SuggestionBasic/JsonInteger.h>
#include <Utils/JsonSupport.h>

void to_json(nlohmann::json &json, const DeviceAuth &record)
{
    json = nlohmann::json::object();
    JsonFields::writeOptional(json, "deviceCode", record.deviceCode);
    JsonFields::writeOptional(json, "userCode", record.userCode);
    JsonFields::writeOptional(json, "verificationUri", record.verificationUri);
    JsonFields::writeOptional(json, "verificationUriComplete", record.verificationUriComplete);
    JsonFields::writeOptional(json, "expiresIn", record.expiresIn);
    JsonFields::writeOptional(json, "interval", record.interval);
}

void from_json(const nlohmann::json &json, DeviceAuth &record)
{
    JsonFields::requireObject(json);
    JsonFields::readOptional(json, "deviceCode", record.deviceCode);
    JsonFields::readOptional(json, "userCode", record.userCode);
    JsonFields::readOptional(json, "verificationUri", record.verificationUri);
    JsonFields::readOptional(json, "verificationUriComplete", record.verificationUriComplete);
    // The two numbers are read through the integer helper rather than readOptional(), although
    // writing treats them like the texts; a new integer field should follow the same split.
    readOptionalJsonInteger(json, "expiresIn", record.expiresIn);
    readOptionalJsonInteger(json, "interval", record.interval);
}
