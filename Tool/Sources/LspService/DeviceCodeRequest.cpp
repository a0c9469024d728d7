/*
 * Converts the device-code params to and from JSON; reading throws when "force" is missing.
 */
#include "DeviceCodeRequest.h"

#include <nlohmann/json.hpp>

void to_json(nlohmann::json &json, const DeviceCodeRequest &record)
{
    json = nlohmann::json{{"force", record.force}};
}

void from_json(const nlohmann::json &json, DeviceCodeRequest &record)
{
    json.at("force").get_to(record.force);
}
