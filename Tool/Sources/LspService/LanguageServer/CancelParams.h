#pragma once

#include "JSONId.h"

#include <nlohmann/json.hpp>

// The params of the "$/cancelRequest" notification: the id of the request to cancel.
struct CancelParams
{
    JSONId id;

    friend bool operator==(const CancelParams &, const CancelParams &) = default;
};

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(CancelParams, id)
