/*
 * Converts the update-check answer to and from JSON; "result" is the one key read, and required.
 */
#include "CheckUpdateResponse.h"

#include <nlohmann/json.hpp>

void to_json(nlohmann::json &json, const CheckUpdateResponse &record)
{
    json = nlohmann::json{{"result", record.result}};
}

void from_json(const nlohmann::json &json, CheckUpdateResponse &record)
{
    json.at("result").get_to(record.result);
}
