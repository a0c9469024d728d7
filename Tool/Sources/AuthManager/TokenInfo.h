#pragma once

#include <nlohmann/json_fwd.hpp>

#include <QString>

#include <optional>

// A token the sign-in interface hands out; accessToken and refreshToken are credentials. The
// numbers are the service's and carried unchanged.
struct TokenInfo
{
    std::optional<QString> accessToken;
    std::optional<qint64> expiresIn;
    std::optional<qint64> refreshExpiresIn;
    std::optional<QString> refreshToken;
    std::optional<QString> tokenType;
    std::optional<QString> sessionState;
    std::optional<qint64> notBeforePolicy;
    std::optional<QString> scope;
    std::optional<qint64> expireAt;
    std::optional<QString> domain;

    friend bool operator==(const TokenInfo &, const TokenInfo &) = default;
};

void to_json(nlohmann::json &json, const TokenInfo &record);
void from_json(const nlohmann::json &json, TokenInfo &record);
