/*
 * Writes the record as an empty JSON object and reads nothing back.
 */
#include "LogoutRequest.h"

#include <nlohmann/json.hpp>

void to_json(nlohmann::json &json, const LogoutRequest &)
{
    json = nlohmann::json::object();
}

void from_json(const nlohmann::json &, LogoutRequest &)
{
}
