#pragma once

#include <nlohmann/json_fwd.hpp>

#include <QString>

#include <optional>

// The params of "ferrowin/authentication": the signed-in account as the sign-in hand-over knows
// it. Every member is optional and left out when absent (token and refreshToken are credentials).
struct AuthRequest
{
    std::optional<QString> user;
    std::optional<QString> token;
    std::optional<QString> nickname;
    std::optional<QString> username;
    std::optional<QString> enterpriseId;
    std::optional<QString> refreshToken;
    std::optional<QString> domain;

    friend bool operator==(const AuthRequest &, const AuthRequest &) = default;
};

void to_json(nlohmann::json &json, const AuthRequest &record);
void from_json(const nlohmann::json &json, AuthRequest &record);
