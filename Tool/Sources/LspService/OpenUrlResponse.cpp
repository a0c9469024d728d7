/*
 * Maps the record to a one-key JSON object and back; reading throws when url is missing.
 */
#include "OpenUrlResponse.h"

#include <Utils/JsonSupport.h>

#include <nlohmann/json.hpp>

void to_json(nlohmann::json &json, const OpenUrlResponse &record)
{
    json = nlohmann::json{{"url", record.url}};
}

void from_json(const nlohmann::json &json, OpenUrlResponse &record)
{
    json.at("url").get_to(record.url);
}
