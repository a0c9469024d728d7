/*
 * Converts the answer to and from JSON; the user's key here is username, whereas the request has
 * user.
 */
#include "PkceOauthResponse.h"

#include <Utils/JsonSupport.h>

#include <nlohmann/json.hpp>

void to_json(nlohmann::json &json, const PkceOauthResponse &record)
{
    json = nlohmann::json{{"username", record.username}, {"token", record.token}, {"refreshToken", record.refreshToken}};
}

void from_json(const nlohmann::json &json, PkceOauthResponse &record)
{
    // All three keys must be present, or at() throws.
    json.at("username").get_to(record.username);
    json.at("token").get_to(record.token);
    json.at("refreshToken").get_to(record.refreshToken);
}
