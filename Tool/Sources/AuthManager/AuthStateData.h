#pragma once

#include <nlohmann/json_fwd.hpp>

#include <QString>

#include <optional>

// The start of a web sign-in: the attempt's state (a credential) and the sign-in page.
struct AuthStateData
{
    std::optional<QString> state;
    std::optional<QString> authUrl;

    friend bool operator==(const AuthStateData &, const AuthStateData &) = default;
};

void to_json(nlohmann::json &json, const AuthStateData &record);
void from_json(const nlohmann::json &json, AuthStateData &record);
