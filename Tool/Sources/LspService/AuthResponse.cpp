/*
 * Converts the authentication answer to and from JSON; reading throws when "authenticated" is
 * missing.
 */
#include "AuthResponse.h"

#include <nlohmann/json.hpp>

void to_json(nlohmann::json &json, const AuthResponse &record)
{
    json = nlohmann::json{{"authenticated", record.authenticated}};
}

void from_json(const nlohmann::json &json, AuthResponse &record)
{
    json.at("authenticated").get_to(record.authenticated);
}
