/*
 * Puts the endpoint under one JSON key without checking it; reading throws when that key is
 * absent.
 */
#include "SetRuntimeEndpointRequest.h"

#include <Utils/JsonSupport.h>

#include <nlohmann/json.hpp>

void to_json(nlohmann::json &json, const SetRuntimeEndpointRequest &record)
{
    json = nlohmann::json{{"endpoint", record.endpoint}};
}

void from_json(const nlohmann::json &json, SetRuntimeEndpointRequest &record)
{
    json.at("endpoint").get_to(record.endpoint);
}
