/*
 * Converts the answer to and from a JSON object whose endpoint key is optional.
 */
#include "SetRuntimeEndpointResponse.h"

#include <Utils/JsonSupport.h>

#include <nlohmann/json.hpp>

void to_json(nlohmann::json &json, const SetRuntimeEndpointResponse &record)
{
    // A default json is null, so an absent endpoint needs this to give an empty object.
    json = nlohmann::json::object();
    JsonFields::writeOptional(json, "endpoint", record.endpoint);
}

void from_json(const nlohmann::json &json, SetRuntimeEndpointResponse &record)
{
    JsonFields::requireObject(json);
    JsonFields::readOptional(json, "endpoint", record.endpoint);
}
