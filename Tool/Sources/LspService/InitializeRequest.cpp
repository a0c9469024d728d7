/*
 * Converts the remembered initialize arguments to and from JSON; both keys are required, and each
 * folder goes through the conversions of WorkspaceFolder.
 */
#include "InitializeRequest.h"

#include <Utils/JsonSupport.h>

#include <nlohmann/json.hpp>

void to_json(nlohmann::json &json, const InitializeRequest &record)
{
    json = nlohmann::json{{"workspaceFolders", record.workspaceFolders}, {"pluginVersion", record.pluginVersion}};
}

void from_json(const nlohmann::json &json, InitializeRequest &record)
{
    json.at("workspaceFolders").get_to(record.workspaceFolders);
    json.at("pluginVersion").get_to(record.pluginVersion);
}
