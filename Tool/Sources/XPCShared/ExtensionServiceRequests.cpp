/*
 * Writes the request bodies and converts the service entries that a reply lists. The requests have
 * no fields, so their bodies are empty objects.
 */
#include "ExtensionServiceRequests.h"

#include <Utils/JsonSupport.h>

#include <nlohmann/json.hpp>

namespace ExtensionServiceRequests {

void to_json(nlohmann::json &json, const OpenExtensionManager &)
{
    // Set explicitly, because a default-constructed JSON value would be written as null, not {}.
    json = nlohmann::json::object();
}

void to_json(nlohmann::json &json, const GetExtensionSuggestionServices &)
{
    json = nlohmann::json::object();
}

void to_json(nlohmann::json &json, const GetExtensionSuggestionServices::ServiceInfo &info)
{
    json = nlohmann::json{{"bundleIdentifier", info.bundleIdentifier}, {"name", info.name}};
}

void from_json(const nlohmann::json &json, GetExtensionSuggestionServices::ServiceInfo &info)
{
    json.at("bundleIdentifier").get_to(info.bundleIdentifier);
    json.at("name").get_to(info.name);
}

} // namespace ExtensionServiceRequests
