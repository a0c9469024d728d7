/*
 * Converts the extra completion options to and from JSON, leaving out absent ones. The language
 * map goes through a pair of overloaded helpers, because its QString keys have to become UTF-8
 * std::string keys and back.
 */
#include "CompletionExtOptions.h"

#include <Utils/JsonSupport.h>

#include <nlohmann/json.hpp>

namespace {

nlohmann::json languageSwitches(const std::map<QString, bool> &languages)
{
    nlohmann::json object = nlohmann::json::object();
    for (const auto &[language, disabled] : languages)
        object[language.toStdString()] = disabled;
    return object;
}

// Throws when the JSON is not an object or one of its values is not a boolean.
std::map<QString, bool> languageSwitches(const nlohmann::json &json)
{
    std::map<QString, bool> languages;
    for (const auto &[language, disabled] : json.get<std::map<std::string, bool>>())
        languages.emplace(textOfUtf8(language), disabled);
    return languages;
}

} // namespace

void to_json(nlohmann::json &json, const CompletionExtOptions &record)
{
    json = nlohmann::json::object();
    JsonFields::writeOptional(json, "forceCompletionSingleline", record.forceCompletionSingleline);
    // An empty map is still written, as {}, and so stays distinct from an absent one.
    if (record.disabledLanguages)
        json["disabledLanguages"] = languageSwitches(*record.disabledLanguages);
    JsonFields::writeOptional(json, "spanId", record.spanId);
}

void from_json(const nlohmann::json &json, CompletionExtOptions &record)
{
    JsonFields::requireObject(json);
    JsonFields::readOptional(json, "forceCompletionSingleline", record.forceCompletionSingleline);
    // Reset first, so that a missing or null key clears a map the record held before.
    record.disabledLanguages.reset();
    if (const auto it = json.find("disabledLanguages"); it != json.end() && !it->is_null())
        record.disabledLanguages = languageSwitches(*it);
    JsonFields::readOptional(json, "spanId", record.spanId);
}
