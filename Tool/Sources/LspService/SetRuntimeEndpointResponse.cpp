#include "SetRuntimeEndpointResponse.h"

#include <Utils/JsonSupport.h>

#include <nlohmann/json.hpp>

void to_json(nlohmann::json &json, const SetRuntimeEndpointResponse &record)
{
    json = nlohmann::json::object();
    JsonFields::writeOptional(json, "endpoint", record.endpoint);
}

void from_json(const nlohmann::json &json, SetRuntimeEndpointResponse &record)
{
    // Its only key is optional, so nothing else would refuse an answer that is not an object.
    if (!json.is_object())
        throw nlohmann::json::type_error::create(302, std::string("type must be object, but is ") + json.type_name(), &json);
    JsonFields::readOptional(json, "endpoint", record.endpoint);
}
