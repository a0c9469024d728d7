/*
 * Declares an answer that may come without an endpoint, so callers must test the optional before
 * using it.
 */
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <QString>

#include <optional>

// The agent's answer to "ferrowin/set-runtime-endpoint".
struct SetRuntimeEndpointResponse
{
    std::optional<QString> endpoint;
};

void to_json(nlohmann::json &json, const SetRuntimeEndpointResponse &record);
void from_json(const nlohmann::json &json, SetRuntimeEndpointResponse &record);
