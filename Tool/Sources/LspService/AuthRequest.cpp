/*
 * Converts the authentication params to and from JSON through one table that pairs each key with a
 * member pointer. Both directions walk that table, so a field added there is written and read
 * alike.
 */
#include "AuthRequest.h"

#include <Utils/JsonSupport.h>

#include <nlohmann/json.hpp>

namespace {

// Key and member of each field, in the record's order.
constexpr std::pair<const char *, std::optional<QString> AuthRequest::*> fields[] = {
    {"user", &AuthRequest::user},
    {"token", &AuthRequest::token},
    {"nickname", &AuthRequest::nickname},
    {"username", &AuthRequest::username},
    {"enterpriseId", &AuthRequest::enterpriseId},
    {"refreshToken", &AuthRequest::refreshToken},
    {"domain", &AuthRequest::domain},
};

} // namespace

void to_json(nlohmann::json &json, const AuthRequest &record)
{
    // Starting from an empty object makes a record without values come out as {} and not as null.
    json = nlohmann::json::object();
    for (const auto &[key, member] : fields)
        JsonFields::writeOptional(json, key, record.*member);
}

void from_json(const nlohmann::json &json, AuthRequest &record)
{
    JsonFields::requireObject(json);
    for (const auto &[key, member] : fields)
        JsonFields::readOptional(json, key, record.*member);
}
