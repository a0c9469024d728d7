/*
 * Builds, compares and converts suggestions to and from JSON. Writing produces the fixed keys
 * first and then adds the optional model. Reading is strict about the fields that place and fill
 * the suggestion, and forgiving about the comments.
 */
#include "CodeSuggestion.h"

#include <Utils/JsonSupport.h>

#include <algorithm>

CodeSuggestion::CodeSuggestion(QString id, QString text, Position position, CursorRange range, std::optional<QString> modelId)
    : text(std::move(text)), position(position), id(std::move(id)), range(range), modelId(std::move(modelId))
{
}

bool operator==(const CodeSuggestion &left, const CodeSuggestion &right)
{
    return left.text == right.text && left.position == right.position && left.id == right.id && left.range == right.range;
}

void to_json(nlohmann::json &json, const CodeSuggestion &suggestion)
{
    json = nlohmann::json{
        {"text", suggestion.text},
        {"position", suggestion.position},
        {"id", suggestion.id},
        {"range", suggestion.range},
        {"middlewareComments", nlohmann::json::array()},
    };
    // The key already holds an empty array, so it is written even when there are no comments.
    for (const QString &comment : suggestion.middlewareComments)
        json["middlewareComments"].push_back(comment);
    JsonFields::writeOptional(json, "modelId", suggestion.modelId);
}

namespace {

QStringList lenientTexts(const nlohmann::json &object, const char *key)
{
    const auto it = object.find(key);
    // The list is taken whole or not at all: an array of "a" and 1 gives an empty list, not just
    // "a". Checking first also keeps the conversions below from meeting a non-text element.
    if (it == object.end() || !it->is_array() || !std::all_of(it->begin(), it->end(), [](const nlohmann::json &element) { return element.is_string(); }))
        return {};
    QStringList texts;
    for (const nlohmann::json &element : *it)
        texts.append(element.get<QString>());
    return texts;
}

} // namespace

void from_json(const nlohmann::json &json, CodeSuggestion &suggestion)
{
    // Decoding fills a local value first. at() throws when a key is missing, and the caller's
    // suggestion then keeps its old content.
    CodeSuggestion decoded;
    json.at("text").get_to(decoded.text);
    json.at("position").get_to(decoded.position);
    json.at("id").get_to(decoded.id);
    json.at("range").get_to(decoded.range);
    decoded.middlewareComments = lenientTexts(json, "middlewareComments");
    JsonFields::readOptional(json, "modelId", decoded.modelId);
    suggestion = std::move(decoded);
}
