#pragma once

#include <QString>

#include <optional>

// What a finished sign-in hands to AuthManager::doAuthFromLsp: who signed in, under which
// enterprise and domain, with which tokens. Every member may be absent; none is checked.
struct AuthHandover
{
    std::optional<QString> userId;
    std::optional<QString> userName;
    std::optional<QString> nickName;
    std::optional<QString> enterpriseId;
    std::optional<QString> enterpriseName;
    std::optional<QString> accessToken;
    std::optional<QString> refreshToken;
    std::optional<QString> domain;

    friend bool operator==(const AuthHandover &, const AuthHandover &) = default;
};
