#pragma once

#include <Utils/JsonSupport.h>

#include <QString>
#include <QStringList>

#include <optional>

// The sign-in configuration the product was built with: which kind of sign-in, against which
// endpoint. It comes from three Info.plist keys (EXTENSION_LOGIN_PROTOCOL, EXTENSION_LOGIN_DOMAIN,
// EXTENSION_LOGIN_TYPE); nothing else in the product reads those keys.
//
// JSON: the member names are the keys; absent optional members are left out when writing.

// The sign-in kinds, by their raw texts ("ferrowin", "external-link-v2", "custom-hostname").
enum class AuthenticationType { ferrowin, externalLinkV2, customHostname };

QString rawValue(AuthenticationType type);
// The type whose raw text the text is exactly (letter case included); nothing for any other.
std::optional<AuthenticationType> authenticationTypeFromRawValue(const QString &text);

void to_json(nlohmann::json &json, AuthenticationType type);
void from_json(const nlohmann::json &json, AuthenticationType &type);

// Carried with the configuration; only postfixForHostname is ever read.
struct Attributes
{
    std::optional<QString> clientId;
    std::optional<QString> serverHost;
    std::optional<QString> proxyServerHost;
    std::optional<QString> endpoint;
    std::optional<QString> token;
    std::optional<QStringList> loginTypes;
    std::optional<QString> postfixForHostname;

    friend bool operator==(const Attributes &, const Attributes &) = default;
};

void to_json(nlohmann::json &json, const Attributes &attributes);
void from_json(const nlohmann::json &json, Attributes &attributes);

// All four members are required in JSON; a "type" that is not a raw value fails the read.
struct Authentication
{
    QString id;
    AuthenticationType type = AuthenticationType::externalLinkV2;
    QString label;
    Attributes attributes;

    friend bool operator==(const Authentication &, const Authentication &) = default;
};

void to_json(nlohmann::json &json, const Authentication &authentication);
void from_json(const nlohmann::json &json, Authentication &authentication);

struct ProductConfig
{
    // Scheme, "://" and the domain: the base of every sign-in address.
    QString endpoint;
    std::optional<Authentication> authentication;

    friend bool operator==(const ProductConfig &, const ProductConfig &) = default;

    // The configuration of the main bundle's Info.plist; nothing (after a log line) when there
    // is no Info.plist or the protocol or domain key is missing or not text. A missing, non-text
    // or unknown type counts as external-link-v2. Never throws.
    static std::optional<ProductConfig> loadFromBundle();
};

void to_json(nlohmann::json &json, const ProductConfig &config);
void from_json(const nlohmann::json &json, ProductConfig &config);
