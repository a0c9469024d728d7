/*
 * Converts a TokenInfo to and from a JSON object, field by field under the same key names. The two
 * functions must stay in step: a field added to one only would be lost on a round trip.
 */
#include "TokenInfo.h"

#include <SuggestionBasic/JsonInteger.h>
#include <Utils/JsonSupport.h>

void to_json(nlohmann::json &json, const TokenInfo &record)
{
    // Starting from an object makes a record without any values come out as {} and not as null.
    json = nlohmann::json::object();
    JsonFields::writeOptional(json, "accessToken", record.accessToken);
    JsonFields::writeOptional(json, "expiresIn", record.expiresIn);
    JsonFields::writeOptional(json, "refreshExpiresIn", record.refreshExpiresIn);
    JsonFields::writeOptional(json, "refreshToken", record.refreshToken);
    JsonFields::writeOptional(json, "tokenType", record.tokenType);
    JsonFields::writeOptional(json, "sessionState", record.sessionState);
    JsonFields::writeOptional(json, "notBeforePolicy", record.notBeforePolicy);
    JsonFields::writeOptional(json, "scope", record.scope);
    JsonFields::writeOptional(json, "expireAt", record.expireAt);
    JsonFields::writeOptional(json, "domain", record.domain);
}

void from_json(const nlohmann::json &json, TokenInfo &record)
{
    JsonFields::requireObject(json);
    JsonFields::readOptional(json, "accessToken", record.accessToken);
    // The integer fields are read through their own helper, unlike the text fields; a new integer
    // field belongs with them.
    readOptionalJsonInteger(json, "expiresIn", record.expiresIn);
    readOptionalJsonInteger(json, "refreshExpiresIn", record.refreshExpiresIn);
    JsonFields::readOptional(json, "refreshToken", record.refreshToken);
    JsonFields::readOptional(json, "tokenType", record.tokenType);
    JsonFields::readOptional(json, "sessionState", record.sessionState);
    readOptionalJsonInteger(json, "notBeforePolicy", record.notBeforePolicy);
    JsonFields::readOptional(json, "scope", record.scope);
    readOptionalJsonInteger(json, "expireAt", record.expireAt);
    JsonFields::readOptional(json, "domain", record.domain);
}
