/*
 * Declares a one-flag record, off by default, with equality by value and the conversions that
 * nlohmann::json finds by argument-dependent lookup.
 */
#pragma once

#include <nlohmann/json_fwd.hpp>

// The params of "ferrowin/check_update".
struct CheckUpdateRequest
{
    bool rejectOnError = false;

    friend bool operator==(const CheckUpdateRequest &, const CheckUpdateRequest &) = default;
};

void to_json(nlohmann::json &json, const CheckUpdateRequest &record);
void from_json(const nlohmann::json &json, CheckUpdateRequest &record);
