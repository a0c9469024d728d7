/*
 * Builds a session from its eight texts and converts it to and from JSON. Reading goes through the
 * public setters one key at a time, so it changes the given session in place.
 */
#include "AuthenticatedSession.h"

#include <string>

// All parameters share one type, so swapped arguments still compile. Note that nickname comes
// before userName here, while AuthHandover is filled with the user name first.
AuthenticatedSession::AuthenticatedSession(Text userId, Text nickname, Text userName, Text accessToken,
                                           Text refreshToken, Text enterpriseId, Text enterpriseName, Text domain)
    : userId_(std::move(userId)),
      nickname_(std::move(nickname)),
      userName_(std::move(userName)),
      accessToken_(std::move(accessToken)),
      refreshToken_(std::move(refreshToken)),
      enterpriseId_(std::move(enterpriseId)),
      enterpriseName_(std::move(enterpriseName)),
      domain_(std::move(domain))
{
}

void to_json(nlohmann::json &json, const AuthenticatedSession &session)
{
    // The shared JSON writer orders keys by name; readers go by key, never by position.
    json = nlohmann::json::object();
    JsonFields::writeOptional(json, "userId", session.userId());
    JsonFields::writeOptional(json, "nickname", session.nickname());
    JsonFields::writeOptional(json, "userName", session.userName());
    JsonFields::writeOptional(json, "accessToken", session.accessToken());
    JsonFields::writeOptional(json, "refreshToken", session.refreshToken());
    JsonFields::writeOptional(json, "enterpriseId", session.enterpriseId());
    JsonFields::writeOptional(json, "enterpriseName", session.enterpriseName());
    JsonFields::writeOptional(json, "domain", session.domain());
}

void from_json(const nlohmann::json &json, AuthenticatedSession &session)
{
    // Uses the JSON library's own type error, so callers can catch it like its other conversion
    // failures.
    if (!json.is_object())
        throw nlohmann::json::type_error::create(302, "type must be object, but is " + std::string(json.type_name()), &json);
    // One variable serves all keys, so each read has to reset it when the key is missing:
    // {"userId":"u1"} must leave nickname absent, not "u1".
    AuthenticatedSession::Text value;
    JsonFields::readOptional(json, "userId", value);
    session.setUserId(value);
    JsonFields::readOptional(json, "nickname", value);
    // Fields are stored as they are read: if nickname is not text, the read throws with the new
    // userId already set.
    session.setNickname(value);
    JsonFields::readOptional(json, "userName", value);
    session.setUserName(value);
    JsonFields::readOptional(json, "accessToken", value);
    session.setAccessToken(value);
    JsonFields::readOptional(json, "refreshToken", value);
    session.setRefreshToken(value);
    JsonFields::readOptional(json, "enterpriseId", value);
    session.setEnterpriseId(value);
    JsonFields::readOptional(json, "enterpriseName", value);
    session.setEnterpriseName(value);
    JsonFields::readOptional(json, "domain", value);
    session.setDomain(value);
}
