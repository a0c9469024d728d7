/*
 * Maps the answer to an editor call to and from JSON, leaving the selection that may be absent to
 * `JsonFields`. Reading throws from at() when either required key is missing.
 */
#include "UpdatedContent.h"

#include <Utils/JsonSupport.h>

#include <nlohmann/json.hpp>

void to_json(nlohmann::json &json, const UpdatedContent &content)
{
    json = nlohmann::json{{"content", content.content}, {"modifications", content.modifications}};
    JsonFields::writeOptional(json, "newSelection", content.newSelection);
}

void from_json(const nlohmann::json &json, UpdatedContent &content)
{
    json.at("content").get_to(content.content);
    JsonFields::readOptional(json, "newSelection", content.newSelection);
    content.modifications = json.at("modifications").get<QList<Modification>>();
}
