#pragma once

#include <QString>

#include <nlohmann/json.hpp>

// Credentials that the agent's sign-in requests and answers carry must never reach a log line.
class SecretMasking
{
public:
    SecretMasking() = delete;

    // What a credential's value is replaced with.
    static const char *const mask;

    // The value with the value of every member named "token", "accessToken", "refreshToken" or
    // "deviceCode", at any depth, replaced by the mask.
    static nlohmann::json masked(const nlohmann::json &value);
    // True when masked() would change the value.
    static bool containsCredential(const nlohmann::json &value);

    // The masked value as compact JSON text; invalid UTF-8 in it is replaced, never thrown.
    static QString render(const nlohmann::json &value);
};
