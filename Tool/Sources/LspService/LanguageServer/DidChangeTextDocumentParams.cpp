/*
 * Converts one content change to and from JSON; the generated converters of
 * DidChangeTextDocumentParams use these for the elements of contentChanges.
 */
#include "DidChangeTextDocumentParams.h"

void to_json(nlohmann::json &json, const TextDocumentContentChangeEvent &change)
{
    json = nlohmann::json::object();
    JsonFields::writeOptional(json, "range", change.range);
    JsonFields::writeOptional(json, "rangeLength", change.rangeLength);
    json["text"] = change.text;
}

void from_json(const nlohmann::json &json, TextDocumentContentChangeEvent &change)
{
    JsonFields::readOptional(json, "range", change.range);
    JsonFields::readOptional(json, "rangeLength", change.rangeLength);
    // Unlike the range, the text is required: at() throws without it.
    change.text = json.at("text").get<QString>();
}
