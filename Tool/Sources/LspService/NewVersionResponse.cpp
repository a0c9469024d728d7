/*
 * Converts the record to and from a JSON object with two required keys.
 */
#include "NewVersionResponse.h"

#include <Utils/JsonSupport.h>

#include <nlohmann/json.hpp>

void to_json(nlohmann::json &json, const NewVersionResponse &record)
{
    json = nlohmann::json{{"version", record.version}, {"distUrl", record.distUrl}};
}

void from_json(const nlohmann::json &json, NewVersionResponse &record)
{
    // at() throws on a missing key; if distUrl fails, version is already overwritten.
    json.at("version").get_to(record.version);
    json.at("distUrl").get_to(record.distUrl);
}
