/*
 * Converts the result of "initialize" to and from JSON; the capabilities pass through as they are.
 */
#include "InitializeResult.h"

using JsonFields::readOptional;
using JsonFields::writeOptional;

void to_json(nlohmann::json &json, const ServerInfo &info)
{
    json = nlohmann::json{{"name", info.name}};
    writeOptional(json, "version", info.version);
}

void from_json(const nlohmann::json &json, ServerInfo &info)
{
    info.name = json.at("name").get<QString>();
    readOptional(json, "version", info.version);
}

void to_json(nlohmann::json &json, const InitializeResult &result)
{
    // Written even when the value is null, so that from_json finds the member.
    json = nlohmann::json{{"capabilities", result.capabilities}};
    writeOptional(json, "serverInfo", result.serverInfo);
}

void from_json(const nlohmann::json &json, InitializeResult &result)
{
    // Throws when the member is missing, but takes any value, null included.
    result.capabilities = json.at("capabilities");
    readOptional(json, "serverInfo", result.serverInfo);
}
