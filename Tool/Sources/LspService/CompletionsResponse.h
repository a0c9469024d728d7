#pragma once

#include <SuggestionBasic/CursorRange.h>

#include <nlohmann/json_fwd.hpp>

#include <QString>

#include <optional>
#include <vector>

// The agent's answer to "ferrowin/stream-completions". Its language key is spelled
// "launguageId" on the wire; a "languageId" key is not read.
struct CompletionsResponse
{
    struct Completion
    {
        QString insertText;
        std::optional<QString> modelId;
        QString id;
        CursorRange range;

        Completion() = default;
        Completion(QString id, QString insertText, std::optional<QString> modelId, CursorRange range);

        // The model that made a completion does not make it another completion.
        friend bool operator==(const Completion &a, const Completion &b)
        {
            return a.insertText == b.insertText && a.id == b.id && a.range == b.range;
        }
    };

    QString prompt;
    std::optional<QString> trace;
    std::optional<QString> launguageId;
    std::vector<Completion> completions;
};

void to_json(nlohmann::json &json, const CompletionsResponse::Completion &completion);
void from_json(const nlohmann::json &json, CompletionsResponse::Completion &completion);
void to_json(nlohmann::json &json, const CompletionsResponse &record);
void from_json(const nlohmann::json &json, CompletionsResponse &record);
