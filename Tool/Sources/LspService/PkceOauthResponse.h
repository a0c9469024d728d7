#pragma once

#include <nlohmann/json_fwd.hpp>

#include <QString>

// The agent's answer to "ferrowin/pkce-oauth": the signed-in user and the tokens (credentials: never logged unmasked).
struct PkceOauthResponse
{
    QString username;
    QString token;
    QString refreshToken;
};

void to_json(nlohmann::json &json, const PkceOauthResponse &record);
void from_json(const nlohmann::json &json, PkceOauthResponse &record);
