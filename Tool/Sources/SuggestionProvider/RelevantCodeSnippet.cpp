/*
 * Converts a snippet to and from a JSON object with three keys; at() throws on a missing key, by
 * which time earlier members may already have been overwritten.
 */
#include "RelevantCodeSnippet.h"

#include <SuggestionBasic/JsonInteger.h>
#include <Utils/JsonSupport.h>

#include <nlohmann/json.hpp>

void to_json(nlohmann::json &json, const RelevantCodeSnippet &snippet)
{
    json = nlohmann::json{{"content", snippet.content}, {"priority", snippet.priority}, {"filePath", snippet.filePath}};
}

void from_json(const nlohmann::json &json, RelevantCodeSnippet &snippet)
{
    json.at("content").get_to(snippet.content);
    snippet.priority = readJsonInteger(json.at("priority"));
    json.at("filePath").get_to(snippet.filePath);
}
