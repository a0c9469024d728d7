#pragma once

#include <Utils/CredentialNames.h>

#include <QString>

#include <nlohmann/json.hpp>

// Credentials that the agent's sign-in requests and answers carry must never reach a log line.
// A credential is the value of a member whose name CredentialNames holds, at any depth. The
// functions take nlohmann's value with members sorted or in the order written.
class SecretMasking
{
public:
    SecretMasking() = delete;

    // What a credential's value is replaced with.
    static const char *const mask;

    // The value with every credential's value replaced by the mask.
    template<typename Json>
    static Json masked(const Json &value)
    {
        Json copy = value;
        maskInPlace(copy);
        return copy;
    }

    // True when masked() would change the value.
    template<typename Json>
    static bool containsCredential(const Json &value)
    {
        if (value.is_object()) {
            for (auto member = value.begin(); member != value.end(); ++member) {
                if (CredentialNames::contains(member.key()) || containsCredential(member.value()))
                    return true;
            }
        } else if (value.is_array()) {
            for (const Json &element : value) {
                if (containsCredential(element))
                    return true;
            }
        }
        return false;
    }

    // The masked value as compact JSON text; invalid UTF-8 in it is replaced, never thrown.
    template<typename Json>
    static QString render(const Json &value)
    {
        const auto dump = [](const Json &shown) {
            return QString::fromStdString(shown.dump(-1, ' ', false, Json::error_handler_t::replace));
        };
        return containsCredential(value) ? dump(masked(value)) : dump(value);
    }

private:
    template<typename Json>
    static void maskInPlace(Json &value)
    {
        if (value.is_object()) {
            for (auto member = value.begin(); member != value.end(); ++member) {
                if (CredentialNames::contains(member.key()))
                    member.value() = mask;
                else
                    maskInPlace(member.value());
            }
        } else if (value.is_array()) {
            for (Json &element : value)
                maskInPlace(element);
        }
    }
};
