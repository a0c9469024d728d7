#pragma once

#include "LanguageServer/WorkspaceFolder.h"

#include <nlohmann/json_fwd.hpp>

#include <QString>

#include <vector>

// The arguments of the last initialize call, kept so that a new agent can be initialized the
// same way. Never sent as params.
struct InitializeRequest
{
    std::vector<WorkspaceFolder> workspaceFolders;
    QString pluginVersion;

    friend bool operator==(const InitializeRequest &, const InitializeRequest &) = default;
};

void to_json(nlohmann::json &json, const InitializeRequest &record);
void from_json(const nlohmann::json &json, InitializeRequest &record);
