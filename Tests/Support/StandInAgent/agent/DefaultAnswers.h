#pragma once

#include "AgentDocuments.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

// The answer the stand-in agent gives to a request its script does not decide: the standard
// start-up and shut-down exchange and plausible records for the agent's own methods, so that a
// person can run the product against it. None for a method it does not know. A completion's
// prompt is the text of the document it was asked for.
std::optional<nlohmann::ordered_json> defaultResult(const std::string &method, const nlohmann::ordered_json &params, const AgentDocuments &documents);
