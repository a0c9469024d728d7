#pragma once

#include <nlohmann/json.hpp>

// The reply of a request that answers nothing: an empty JSON object; any JSON reads as one.
struct NoResponse
{
    friend void to_json(nlohmann::json &json, const NoResponse &) { json = nlohmann::json::object(); }
    friend void from_json(const nlohmann::json &, NoResponse &) {}
};
