#pragma once

#include <nlohmann/json_fwd.hpp>

#include <QString>

// The params of the agent's notification "ferrowin/new-version".
struct NewVersionResponse
{
    QString version;
    QString distUrl;
};

void to_json(nlohmann::json &json, const NewVersionResponse &record);
void from_json(const nlohmann::json &json, NewVersionResponse &record);
