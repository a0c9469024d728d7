/*
 * Converts the accepted-completion params to and from JSON, with the same five keys both ways.
 */
#include "AcceptCompletionRequest.h"

#include <Utils/JsonSupport.h>

#include <nlohmann/json.hpp>

void to_json(nlohmann::json &json, const AcceptCompletionRequest &record)
{
    json = nlohmann::json{
        {"completionId", record.completionId},
        {"snippet", record.snippet},
        {"uri", record.uri},
        {"position", record.position},
        {"insertPosition", record.insertPosition},
    };
}

void from_json(const nlohmann::json &json, AcceptCompletionRequest &record)
{
    // at() throws when a key is missing, and the fields read before it then keep their new values.
    json.at("completionId").get_to(record.completionId);
    json.at("snippet").get_to(record.snippet);
    json.at("uri").get_to(record.uri);
    json.at("position").get_to(record.position);
    json.at("insertPosition").get_to(record.insertPosition);
}
