#pragma once

#include <nlohmann/json_fwd.hpp>

#include <QString>

// The params of the agent's notification "ferrowin/open-url".
struct OpenUrlResponse
{
    QString url;
};

void to_json(nlohmann::json &json, const OpenUrlResponse &record);
void from_json(const nlohmann::json &json, OpenUrlResponse &record);
