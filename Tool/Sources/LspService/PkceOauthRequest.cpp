/*
 * Maps the four sign-in strings to JSON keys of the same names and back.
 */
#include "PkceOauthRequest.h"

#include <Utils/JsonSupport.h>

#include <nlohmann/json.hpp>

void to_json(nlohmann::json &json, const PkceOauthRequest &record)
{
    json = nlohmann::json{
        {"user", record.user},
        {"nickname", record.nickname},
        {"token", record.token},
        {"refreshToken", record.refreshToken},
    };
}

void from_json(const nlohmann::json &json, PkceOauthRequest &record)
{
    // at() throws on an absent key, and the fields read before it keep their new values.
    json.at("user").get_to(record.user);
    json.at("nickname").get_to(record.nickname);
    json.at("token").get_to(record.token);
    json.at("refreshToken").get_to(record.refreshToken);
}
