#pragma once

#include <nlohmann/json_fwd.hpp>

#include <QString>

// The params of "ferrowin/pkce-oauth": the user and the tokens of a browser sign-in (token and
// refreshToken are credentials).
struct PkceOauthRequest
{
    QString user;
    QString nickname;
    QString token;
    QString refreshToken;

    friend bool operator==(const PkceOauthRequest &, const PkceOauthRequest &) = default;
};

void to_json(nlohmann::json &json, const PkceOauthRequest &record);
void from_json(const nlohmann::json &json, PkceOauthRequest &record);
