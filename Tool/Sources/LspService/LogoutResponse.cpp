/*
 * Maps the record to a JSON object with one key; reading throws when the key is missing or not a
 * boolean.
 */
#include "LogoutResponse.h"

#include <nlohmann/json.hpp>

void to_json(nlohmann::json &json, const LogoutResponse &record)
{
    json = nlohmann::json{{"result", record.result}};
}

void from_json(const nlohmann::json &json, LogoutResponse &record)
{
    json.at("result").get_to(record.result);
}
