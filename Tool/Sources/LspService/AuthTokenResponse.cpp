/*
 * Converts the device-token answer to and from JSON; both keys must be present, since at() throws
 * on a missing one.
 */
#include "AuthTokenResponse.h"

#include <Utils/JsonSupport.h>

#include <nlohmann/json.hpp>

void to_json(nlohmann::json &json, const AuthTokenResponse &record)
{
    json = nlohmann::json{{"accessToken", record.accessToken}, {"username", record.username}};
}

void from_json(const nlohmann::json &json, AuthTokenResponse &record)
{
    json.at("accessToken").get_to(record.accessToken);
    json.at("username").get_to(record.username);
}
