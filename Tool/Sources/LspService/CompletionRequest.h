#pragma once

#include "CompletionExtOptions.h"

#include <SuggestionBasic/Position.h>

#include <nlohmann/json_fwd.hpp>

#include <QString>

#include <optional>

// The params of "ferrowin/stream-completions": the document ("file://" and its path), its
// line-ending code and indentation, and the cursor.
struct CompletionRequest
{
    QString uri;
    qint64 eol = 0;
    qint64 indentSize = 0;
    bool insertSpaces = false;
    Position position;
    std::optional<CompletionExtOptions> extOptions;

    friend bool operator==(const CompletionRequest &, const CompletionRequest &) = default;
};

void to_json(nlohmann::json &json, const CompletionRequest &record);
void from_json(const nlohmann::json &json, CompletionRequest &record);
