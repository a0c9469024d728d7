/*
 * Turns an id into its lookup key and to and from JSON; only the JSON keeps number and text apart.
 */
#include "JSONId.h"

#include <SuggestionBasic/JsonInteger.h>
#include <Utils/JsonSupport.h>

QString JSONId::key() const
{
    return isNumber() ? QString::number(number()) : text();
}

void to_json(nlohmann::json &json, const JSONId &id)
{
    if (id.isNumber())
        json = id.number();
    else
        json = id.text();
}

void from_json(const nlohmann::json &json, JSONId &id)
{
    // is_number() covers fractions too, so readJsonInteger() decides which numbers pass; null and
    // booleans throw below.
    if (json.is_string())
        id = JSONId(json.get<QString>());
    else if (json.is_number())
        id = JSONId(readJsonInteger(json));
    else
        throw nlohmann::json::type_error::create(302, "an id must be an integer or a text", &json);
}
