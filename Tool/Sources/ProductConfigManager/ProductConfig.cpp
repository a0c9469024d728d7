/*
 * Builds the sign-in configuration from the main bundle's Info.plist and converts it to and from
 * JSON. The two sources treat bad input differently: loadFromBundle logs and returns nothing, or
 * falls back to a default type, while the JSON readers throw. Both go through one table of raw
 * texts for the login type. The JSON functions nest, a configuration calling those of its
 * authentication, which in turn call those of its type and attributes, so an error deep inside
 * fails the whole read.
 */
#include "ProductConfig.h"

#include <Logger/Logger.h>
#include <Platform/Bundle.h>
#include <Platform/PropertyList.h>

#include <array>
#include <utility>

namespace {

// Both directions search this table, so a text that is written reads back as the same type. A new
// enumerator needs a row here and a larger array size; without its row, rawValue gives empty text
// for it.
constexpr std::array<std::pair<AuthenticationType, const char *>, 3> rawValues{{
    {AuthenticationType::ferrowin, "ferrowin"},
    {AuthenticationType::externalLinkV2, "external-link-v2"},
    {AuthenticationType::customHostname, "custom-hostname"},
}};

// Checks the stored type instead of converting, so a number or boolean under the key counts as
// missing, although QVariant::toString would turn it into text.
std::optional<QString> textValue(const QVariantMap &info, const QString &key)
{
    const auto value = info.constFind(key);
    if (value == info.cend() || value->typeId() != QMetaType::QString)
        return std::nullopt;
    return value->toString();
}

} // namespace

QString rawValue(AuthenticationType type)
{
    for (const auto &[candidate, text] : rawValues) {
        if (candidate == type)
            return QString::fromLatin1(text);
    }
    return {};
}

std::optional<AuthenticationType> authenticationTypeFromRawValue(const QString &text)
{
    for (const auto &[type, raw] : rawValues) {
        if (text == QLatin1String(raw))
            return type;
    }
    return std::nullopt;
}

void to_json(nlohmann::json &json, AuthenticationType type)
{
    json = rawValue(type);
}

void from_json(const nlohmann::json &json, AuthenticationType &type)
{
    // An unknown text is an error here, unlike in loadFromBundle, which replaces it with
    // externalLinkV2. The target is assigned only after the check, so it keeps its old value when
    // this throws.
    const std::optional<AuthenticationType> known = authenticationTypeFromRawValue(json.get<QString>());
    if (!known)
        throw nlohmann::json::type_error::create(302, "not a login type", &json);
    type = *known;
}

void to_json(nlohmann::json &json, const Attributes &attributes)
{
    // Starting from an object makes attributes with nothing set come out as {} and not as null.
    json = nlohmann::json::object();
    JsonFields::writeOptional(json, "clientId", attributes.clientId);
    JsonFields::writeOptional(json, "serverHost", attributes.serverHost);
    JsonFields::writeOptional(json, "proxyServerHost", attributes.proxyServerHost);
    JsonFields::writeOptional(json, "endpoint", attributes.endpoint);
    JsonFields::writeOptional(json, "token", attributes.token);
    JsonFields::writeOptional(json, "loginTypes", attributes.loginTypes);
    JsonFields::writeOptional(json, "postfixForHostname", attributes.postfixForHostname);
}

void from_json(const nlohmann::json &json, Attributes &attributes)
{
    // With every member optional, no missing key could reveal a value of the wrong kind, so the
    // kind is checked first.
    JsonFields::requireObject(json);
    JsonFields::readOptional(json, "clientId", attributes.clientId);
    JsonFields::readOptional(json, "serverHost", attributes.serverHost);
    JsonFields::readOptional(json, "proxyServerHost", attributes.proxyServerHost);
    JsonFields::readOptional(json, "endpoint", attributes.endpoint);
    JsonFields::readOptional(json, "token", attributes.token);
    JsonFields::readOptional(json, "loginTypes", attributes.loginTypes);
    JsonFields::readOptional(json, "postfixForHostname", attributes.postfixForHostname);
}

void to_json(nlohmann::json &json, const Authentication &authentication)
{
    json = nlohmann::json{{"id", authentication.id},
                          {"type", authentication.type},
                          {"label", authentication.label},
                          {"attributes", authentication.attributes}};
}

void from_json(const nlohmann::json &json, Authentication &authentication)
{
    // at() throws when the key is missing or the JSON is no object. Members are filled in turn, so
    // a failure at "label" leaves id and type already overwritten; discard the target after an
    // exception.
    json.at("id").get_to(authentication.id);
    json.at("type").get_to(authentication.type);
    json.at("label").get_to(authentication.label);
    json.at("attributes").get_to(authentication.attributes);
}

void to_json(nlohmann::json &json, const ProductConfig &config)
{
    json = nlohmann::json{{"endpoint", config.endpoint}};
    JsonFields::writeOptional(json, "authentication", config.authentication);
}

void from_json(const nlohmann::json &json, ProductConfig &config)
{
    json.at("endpoint").get_to(config.endpoint);
    JsonFields::readOptional(json, "authentication", config.authentication);
}

std::optional<ProductConfig> ProductConfig::loadFromBundle()
{
    const Platform::Bundle bundle = Platform::Bundle::main();
    const std::optional<QVariant> read = Platform::PropertyList::readFile(bundle.infoPlistPath());
    // An unreadable file and one whose root is not a dictionary end the same way.
    if (!read || read->typeId() != QMetaType::QVariantMap) {
        Logger::service().info(QStringLiteral("Error: Could not read Info.plist"));
        return std::nullopt;
    }
    const QVariantMap info = read->toMap();
    const std::optional<QString> protocol = textValue(info, QStringLiteral("EXTENSION_LOGIN_PROTOCOL"));
    const std::optional<QString> domain = textValue(info, QStringLiteral("EXTENSION_LOGIN_DOMAIN"));
    if (!protocol || !domain) {
        Logger::service().error(QStringLiteral("Error: Missing login endpoint configuration"));
        return std::nullopt;
    }
    Logger::service().info(QStringLiteral("Info: load login config domian: ") + *domain);

    const QString typeText = textValue(info, QStringLiteral("EXTENSION_LOGIN_TYPE")).value_or(QStringLiteral("external-link-v2"));
    Authentication authentication;
    // Two fallbacks meet here: a missing or non-text key has already become "external-link-v2"
    // above, and a text outside the table becomes that type now.
    authentication.type = authenticationTypeFromRawValue(typeText).value_or(AuthenticationType::externalLinkV2);
    return ProductConfig{QString(*protocol).remove(QLatin1Char(':')) + QStringLiteral("://") + *domain, authentication};
}
