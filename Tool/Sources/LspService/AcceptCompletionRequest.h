#pragma once

#include <SuggestionBasic/Position.h>

#include <nlohmann/json_fwd.hpp>

#include <QString>

// The params of the notification "ferrowin-notify/accept-completion": which suggestion the user
// accepted, in which document ("file://" and its path) and where.
struct AcceptCompletionRequest
{
    QString completionId;
    QString snippet;
    QString uri;
    Position position;
    Position insertPosition;
};

void to_json(nlohmann::json &json, const AcceptCompletionRequest &record);
void from_json(const nlohmann::json &json, AcceptCompletionRequest &record);
