/*
 * Converts the combined result of the update check to and from JSON under three keys, which are
 * written unconditionally and required when reading.
 */
#include "CheckUpdateOuterResponse.h"

#include <Utils/JsonSupport.h>

#include <nlohmann/json.hpp>

void to_json(nlohmann::json &json, const CheckUpdateOuterResponse &record)
{
    json = nlohmann::json{{"result", record.result}, {"version", record.version}, {"distUrl", record.distUrl}};
}

void from_json(const nlohmann::json &json, CheckUpdateOuterResponse &record)
{
    json.at("result").get_to(record.result);
    json.at("version").get_to(record.version);
    json.at("distUrl").get_to(record.distUrl);
}
