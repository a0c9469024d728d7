/*
 * Converts the update-check params to and from JSON; reading throws when "rejectOnError" is
 * missing.
 */
#include "CheckUpdateRequest.h"

#include <nlohmann/json.hpp>

void to_json(nlohmann::json &json, const CheckUpdateRequest &record)
{
    json = nlohmann::json{{"rejectOnError", record.rejectOnError}};
}

void from_json(const nlohmann::json &json, CheckUpdateRequest &record)
{
    json.at("rejectOnError").get_to(record.rejectOnError);
}
