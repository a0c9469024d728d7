/*
 * Converts AuthStateData to and from a JSON object with the same two keys each way; input that is
 * not an object is turned away before any field is read.
 */
#include "AuthStateData.h"

#include <Utils/JsonSupport.h>

void to_json(nlohmann::json &json, const AuthStateData &record)
{
    json = nlohmann::json::object();
    JsonFields::writeOptional(json, "state", record.state);
    JsonFields::writeOptional(json, "authUrl", record.authUrl);
}

void from_json(const nlohmann::json &json, AuthStateData &record)
{
    JsonFields::requireObject(json);
    JsonFields::readOptional(json, "state", record.state);
    JsonFields::readOptional(json, "authUrl", record.authUrl);
}
