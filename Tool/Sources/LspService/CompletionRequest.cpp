/*
 * Converts the stream-completions params to and from JSON. The document, indentation and cursor
 * keys are required, while "extOptions" may be missing; the cursor and the options convert through
 * their own functions.
 */
#include "CompletionRequest.h"

#include <SuggestionBasic/JsonInteger.h>
#include <Utils/JsonSupport.h>

#include <nlohmann/json.hpp>

void to_json(nlohmann::json &json, const CompletionRequest &record)
{
    json = nlohmann::json{
        {"uri", record.uri},
        {"eol", record.eol},
        {"indentSize", record.indentSize},
        {"insertSpaces", record.insertSpaces},
        {"position", record.position},
    };
    // Added after the literal, because an initializer list would have to hold the key even when
    // there are no options.
    JsonFields::writeOptional(json, "extOptions", record.extOptions);
}

void from_json(const nlohmann::json &json, CompletionRequest &record)
{
    json.at("uri").get_to(record.uri);
    record.eol = readJsonInteger(json.at("eol"));
    record.indentSize = readJsonInteger(json.at("indentSize"));
    json.at("insertSpaces").get_to(record.insertSpaces);
    json.at("position").get_to(record.position);
    JsonFields::readOptional(json, "extOptions", record.extOptions);
}
