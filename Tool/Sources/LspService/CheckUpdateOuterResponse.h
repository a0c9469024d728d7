#pragma once

#include <nlohmann/json_fwd.hpp>

#include <QString>

// What the update check hands to its caller: the agent's answer with the version and download
// address it last announced. Never read from the agent.
struct CheckUpdateOuterResponse
{
    bool result = false;
    QString version;
    QString distUrl;
};

void to_json(nlohmann::json &json, const CheckUpdateOuterResponse &record);
void from_json(const nlohmann::json &json, CheckUpdateOuterResponse &record);
