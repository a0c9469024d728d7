#pragma once

#include <nlohmann/json_fwd.hpp>

#include <QString>

#include <map>
#include <optional>

// The extra options of a completion request ("extOptions"); each is left out when absent.
struct CompletionExtOptions
{
    std::optional<bool> forceCompletionSingleline;
    // Language name to whether completion is switched off for it.
    std::optional<std::map<QString, bool>> disabledLanguages;
    std::optional<QString> spanId;

    friend bool operator==(const CompletionExtOptions &, const CompletionExtOptions &) = default;
};

void to_json(nlohmann::json &json, const CompletionExtOptions &record);
void from_json(const nlohmann::json &json, CompletionExtOptions &record);
