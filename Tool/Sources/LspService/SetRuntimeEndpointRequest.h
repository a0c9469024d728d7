/*
 * Declares the request's params with the JSON conversions, which nlohmann finds by
 * argument-dependent lookup and so must share the record's namespace.
 */
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <QString>

// The params of "ferrowin/set-runtime-endpoint".
struct SetRuntimeEndpointRequest
{
    QString endpoint;

    friend bool operator==(const SetRuntimeEndpointRequest &, const SetRuntimeEndpointRequest &) = default;
};

void to_json(nlohmann::json &json, const SetRuntimeEndpointRequest &record);
void from_json(const nlohmann::json &json, SetRuntimeEndpointRequest &record);
