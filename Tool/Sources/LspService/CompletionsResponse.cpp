/*
 * Converts the completions answer to and from JSON. The list goes through the vector support of
 * nlohmann::json, which calls the conversions of Completion for each element, so one malformed
 * completion makes the whole answer fail to read.
 */
#include "CompletionsResponse.h"

#include <Utils/JsonSupport.h>

#include <nlohmann/json.hpp>

// The id comes before insertText here, unlike in the member order. Both are QString, so swapped
// arguments would still compile.
CompletionsResponse::Completion::Completion(QString id, QString insertText, std::optional<QString> modelId, CursorRange range)
    : insertText(std::move(insertText)), modelId(std::move(modelId)), id(std::move(id)), range(range)
{
}

void to_json(nlohmann::json &json, const CompletionsResponse::Completion &completion)
{
    json = nlohmann::json{{"insertText", completion.insertText}};
    JsonFields::writeOptional(json, "modelId", completion.modelId);
    json["id"] = completion.id;
    json["range"] = completion.range;
}

void from_json(const nlohmann::json &json, CompletionsResponse::Completion &completion)
{
    json.at("insertText").get_to(completion.insertText);
    JsonFields::readOptional(json, "modelId", completion.modelId);
    json.at("id").get_to(completion.id);
    json.at("range").get_to(completion.range);
}

void to_json(nlohmann::json &json, const CompletionsResponse &record)
{
    json = nlohmann::json{{"prompt", record.prompt}};
    JsonFields::writeOptional(json, "trace", record.trace);
    JsonFields::writeOptional(json, "launguageId", record.launguageId);
    // An empty list is written as [], so the key that from_json requires is present.
    json["completions"] = record.completions;
}

void from_json(const nlohmann::json &json, CompletionsResponse &record)
{
    json.at("prompt").get_to(record.prompt);
    JsonFields::readOptional(json, "trace", record.trace);
    JsonFields::readOptional(json, "launguageId", record.launguageId);
    json.at("completions").get_to(record.completions);
}
