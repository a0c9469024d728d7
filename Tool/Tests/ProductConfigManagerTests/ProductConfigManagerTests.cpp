/*
 * Checks how ProductConfigManager turns the main bundle's Info.plist and a preference store into a
 * login endpoint, an authentication type and a hostname postfix. The table-driven part writes an
 * Info.plist, or none, and compares the loaded configuration and the logged lines. The later tests
 * build a Configured, which holds a bundle, a store and a manager together, and question the
 * manager while the stored custom endpoint changes. In both, the bundle has to be filled before
 * the manager is constructed, because loading happens in the constructor. The record test leaves
 * the manager out and covers only the JSON form.
 */
#include <ProductConfigManager/ProductConfigManager.h>

#include <Preferences/UserDefaultPreferenceKeys.h>
#include <Support/CapturingLogSink.h>
#include <Support/SettingsSupport/MemoryStore.h>
#include <Support/TemporaryMainBundle.h>
#include <Support/NamedRow.h>

#include <gtest/gtest.h>

namespace {

using TestSupport::MemoryStore;
using TestSupport::ScopedLogCapture;
using TestSupport::TemporaryMainBundle;

const QString protocolKey = QStringLiteral("EXTENSION_LOGIN_PROTOCOL");
const QString domainKey = QStringLiteral("EXTENSION_LOGIN_DOMAIN");
const QString typeKey = QStringLiteral("EXTENSION_LOGIN_TYPE");

// The message of every line logged, without its head.
QStringList messages(const ScopedLogCapture &log)
{
    QStringList lines;
    // The 10 is the length of " message: ", so the cut starts right after it. An entry without
    // that text would give index -1 and be cut from position 9, which shows up as a mismatch in
    // the comparison.
    for (const TestSupport::CapturedLogEntry &entry : log->entries())
        lines.append(entry.message.mid(entry.message.indexOf(QLatin1String(" message: ")) + 10));
    return lines;
}

// One row of the loading table: what the Info.plist holds and what the manager should make of it.
struct LoadCase
{
    const char *name;
    QVariantMap info;
    // False leaves the bundle without a written Info.plist, which is logged differently from an
    // Info.plist with no keys.
    bool writeInfo = true;
    std::optional<QString> endpoint; // nothing: no configuration
    // Not looked at when endpoint is empty, since the manager then reports no type either.
    AuthenticationType type = AuthenticationType::externalLinkV2;
    // The complete log of the load, in order; an extra line fails the case too.
    QStringList lines;
};

using TestSupport::PrintTo;

class Loading : public testing::TestWithParam<LoadCase>
{
};

TEST_P(Loading, ReadsTheInfoPlistKeys)
{
    const TemporaryMainBundle bundle;
    if (GetParam().writeInfo)
        bundle.writeInfo(GetParam().info);
    // Capturing starts after the bundle is prepared and before the manager exists, so the log
    // holds just what loading writes.
    const ScopedLogCapture log;

    const ProductConfigManager manager(std::make_shared<MemoryStore>());

    EXPECT_EQ(messages(log), GetParam().lines);
    if (!GetParam().endpoint) {
        EXPECT_EQ(manager.productConfig(), std::nullopt);
        EXPECT_EQ(manager.authenticationType(), std::nullopt);
        // Going on would dereference the empty endpoint below.
        return;
    }
    // The Info.plist supplies only the endpoint and the type; id and label stay empty and the
    // attributes stay at their defaults.
    ProductConfig expected{*GetParam().endpoint, Authentication{QString(), GetParam().type, QString(), Attributes()}};
    EXPECT_EQ(manager.productConfig(), expected);
    EXPECT_EQ(manager.authenticationType(), GetParam().type);
}

// Expected lines are compared whole, so their spelling has to follow the logged text letter by
// letter.
const QString domainLine = QStringLiteral("Info: load login config domian: sso.example.com");
const QStringList missingLines{QStringLiteral("Error: Missing login endpoint configuration"), QStringLiteral("Error: load login config faild")};

// Leaves the type key out when no type is passed. An empty QString still makes a valid QVariant,
// so "TypeEmpty" writes the key with empty text and differs from "TypeMissing".
QVariantMap infoWith(QVariant protocol, QVariant type = QVariant())
{
    QVariantMap map{{domainKey, QStringLiteral("sso.example.com")}, {protocolKey, protocol}};
    if (type.isValid())
        map.insert(typeKey, type);
    return map;
}

// Colons are dropped from the protocol wherever they stand: "ht:tps:" becomes "https" before "://"
// and the domain are joined to it. A type that is missing, empty, not text or written in other
// case falls back to externalLinkV2 without a log line of its own. A missing domain or a numeric
// protocol, by contrast, leaves no configuration at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, Loading,
    testing::Values(
        LoadCase{"Protocol", infoWith(QStringLiteral("https"), QStringLiteral("custom-hostname")), true,
                 QStringLiteral("https://sso.example.com"), AuthenticationType::customHostname, {domainLine}},
        LoadCase{"ProtocolWithColon", infoWith(QStringLiteral("https:"), QStringLiteral("ferrowin")), true,
                 QStringLiteral("https://sso.example.com"), AuthenticationType::ferrowin, {domainLine}},
        LoadCase{"ColonInside", infoWith(QStringLiteral("ht:tps:"), QStringLiteral("external-link-v2")), true,
                 QStringLiteral("https://sso.example.com"), AuthenticationType::externalLinkV2, {domainLine}},
        LoadCase{"TypeMissing", infoWith(QStringLiteral("https")), true, QStringLiteral("https://sso.example.com"),
                 AuthenticationType::externalLinkV2, {domainLine}},
        LoadCase{"TypeInOtherCase", infoWith(QStringLiteral("https"), QStringLiteral("Custom-hostname")), true,
                 QStringLiteral("https://sso.example.com"), AuthenticationType::externalLinkV2, {domainLine}},
        LoadCase{"TypeEmpty", infoWith(QStringLiteral("https"), QString()), true, QStringLiteral("https://sso.example.com"),
                 AuthenticationType::externalLinkV2, {domainLine}},
        LoadCase{"TypeNotText", infoWith(QStringLiteral("https"), true), true, QStringLiteral("https://sso.example.com"),
                 AuthenticationType::externalLinkV2, {domainLine}},
        LoadCase{"DomainMissing", QVariantMap{{protocolKey, QStringLiteral("https")}}, true, std::nullopt,
                 AuthenticationType::externalLinkV2, missingLines},
        LoadCase{"ProtocolNotText", infoWith(qlonglong(443)), true, std::nullopt, AuthenticationType::externalLinkV2, missingLines},
        LoadCase{"EmptyDictionary", QVariantMap(), true, std::nullopt, AuthenticationType::externalLinkV2, missingLines},
        LoadCase{"NoInfoPlist", QVariantMap(), false, std::nullopt, AuthenticationType::externalLinkV2,
                 {QStringLiteral("Error: Could not read Info.plist"), QStringLiteral("Error: load login config faild")}}));

// A manager over a configuration of the given type (none: no configuration) and a store of its own.
struct Configured
{
    // Splits the endpoint into the two Info.plist values. For the default, the scheme "https" has
    // 5 characters and "://" has 3, so mid(8) leaves "sso.example.com:8443/api/v1"; port and path
    // therefore travel inside the domain value.
    explicit Configured(std::optional<QString> type, QString endpoint = QStringLiteral("https://sso.example.com:8443/api/v1"))
    {
        if (type) {
            const QUrl address(endpoint);
            bundle.writeInfo(QVariantMap{{protocolKey, address.scheme()},
                                         {domainKey, endpoint.mid(address.scheme().size() + 3)},
                                         {typeKey, *type}});
        }
        // Created in the body and not in an initializer, since member initializers run before
        // writeInfo() and the manager would then load from an unprepared bundle.
        manager = std::make_unique<ProductConfigManager>(store);
    }

    QString customEndPoint() const { return store->value(&UserDefaultPreferenceKeys::customEndPoint); }
    // Can be const because only the pointer is a member; this lets a test change the setting
    // behind a const Configured.
    void setCustomEndPoint(const QString &text) const { store->set(text, &UserDefaultPreferenceKeys::customEndPoint); }

    // Declared before the manager, so that the bundle is destroyed after it.
    TemporaryMainBundle bundle;
    // Shared with the manager, so a test can change a setting between two calls and see what the
    // manager wrote.
    std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
    std::unique_ptr<ProductConfigManager> manager;
};

TEST(ProductConfigManager, WithoutConfigurationAnswersEmpty)
{
    const Configured config(std::nullopt);
    const ProductConfigManager &manager = *config.manager;
    EXPECT_EQ(manager.resolvedEndpoint(), QString());
    EXPECT_EQ(manager.hostnamePostfix(), ProductConfigManager::defaultHostnamePostfix);
    EXPECT_TRUE(ProductConfigManager::defaultHostnamePostfix.startsWith(QLatin1Char('.')));
    EXPECT_FALSE(manager.isCustomHostname());
    EXPECT_FALSE(manager.isExternalLinkV2());
    EXPECT_FALSE(manager.isFerrowin());
    EXPECT_EQ(manager.endpoint(QStringLiteral("acme")), QString());
    // A stored endpoint serves as the base for endpoint() even with no configuration: the host
    // old.example.com gives way to "acme" and the path "/base" stays.
    config.setCustomEndPoint(QStringLiteral("https://old.example.com/base"));
    EXPECT_EQ(manager.endpoint(QStringLiteral("acme")), QStringLiteral("https://acme/base"));
}

TEST(ProductConfigManager, ExternalLinkBuildEmptiesTheCustomEndpointOnEveryResolve)
{
    const Configured config(QStringLiteral("external-link-v2"));
    EXPECT_TRUE(config.manager->isExternalLinkV2());
    // The setting is filled again before the second call, which shows that the emptying is not
    // done just once per manager.
    for (int call = 0; call < 2; ++call) {
        config.setCustomEndPoint(QStringLiteral("https://acme.example.com"));
        EXPECT_EQ(config.manager->resolvedEndpoint(), QStringLiteral("https://sso.example.com:8443/api/v1"));
        EXPECT_EQ(config.customEndPoint(), QString());
    }
}

TEST(ProductConfigManager, CustomHostnameBuildPrefersTheStoredEndpoint)
{
    const Configured config(QStringLiteral("custom-hostname"));
    EXPECT_EQ(config.manager->resolvedEndpoint(), QStringLiteral("https://sso.example.com:8443/api/v1"));
    // The blanks at both ends show that the stored text is returned and kept exactly as it is,
    // without trimming or parsing.
    config.setCustomEndPoint(QStringLiteral(" https://acme.example.com/x "));
    EXPECT_EQ(config.manager->resolvedEndpoint(), QStringLiteral(" https://acme.example.com/x "));
    EXPECT_EQ(config.customEndPoint(), QStringLiteral(" https://acme.example.com/x "));
}

TEST(ProductConfigManager, FerrowinBuildNeitherReadsNorWritesTheSetting)
{
    const Configured config(QStringLiteral("ferrowin"));
    config.setCustomEndPoint(QStringLiteral("https://acme.example.com"));
    // Counted after the test's own write, so any difference later would come from the manager.
    const int writes = config.store->writes;
    EXPECT_EQ(config.manager->resolvedEndpoint(), QStringLiteral("https://sso.example.com:8443/api/v1"));
    EXPECT_EQ(config.store->writes, writes);
    EXPECT_EQ(config.customEndPoint(), QStringLiteral("https://acme.example.com"));
}

TEST(ProductConfigManager, HostReplacementKeepsSchemePortAndPath)
{
    // endpoint() treats the three types alike: it starts from the stored custom endpoint when
    // there is one, even for "ferrowin", whose resolvedEndpoint() ignores that setting.
    for (const char *type : {"ferrowin", "external-link-v2", "custom-hostname"}) {
        const Configured config(QString::fromLatin1(type));
        EXPECT_EQ(config.manager->endpoint(QStringLiteral("acme")), QStringLiteral("https://acme:8443/api/v1")) << type;
        // The host comes back in lower case: "Corp" becomes "corp".
        EXPECT_EQ(config.manager->endpoint(QStringLiteral("acme-1.Corp.example")), QStringLiteral("https://acme-1.corp.example:8443/api/v1"))
            << type;
        // User, port, query and fragment all have to survive; only custom.example.org is
        // exchanged.
        config.setCustomEndPoint(QStringLiteral("http://user@custom.example.org:9000/p?q=1#f"));
        EXPECT_EQ(config.manager->endpoint(QStringLiteral("acme")), QStringLiteral("http://user@acme:9000/p?q=1#f")) << type;
    }
}

TEST(ProductConfigManager, RefusesHostsThatAreNotHostNames)
{
    const Configured config(QStringLiteral("custom-hostname"));
    // Besides URL delimiters and blanks, the list holds labels that break host name rules: a
    // hyphen at either end, an empty label as in "a..b" or after the dot in "a.", 64 characters,
    // and a letter outside ASCII.
    const QString refused[] = {QStringLiteral("a/b"), QStringLiteral("a@b"), QStringLiteral("a:1"),   QStringLiteral("a b"),
                               QStringLiteral("-a"),  QStringLiteral("a-"),  QString(),                QStringLiteral("a..b"),
                               QStringLiteral("a."),  QStringLiteral("a?b"), QStringLiteral("a#b"),    QString(64, QLatin1Char('a')),
                               QStringLiteral("ä")};
    for (const QString &host : refused) {
        EXPECT_EQ(config.manager->endpoint(host), QString()) << host.toStdString();
        // The static url() applies the same check but answers with no value, where endpoint()
        // answers with an empty string.
        EXPECT_EQ(ProductConfigManager::url(QUrl(QStringLiteral("https://sso.example.com")), host), std::nullopt) << host.toStdString();
    }
    // 63 characters is the longest label allowed, so this is the accepted side of the limit that
    // the 64 above exceeds.
    EXPECT_EQ(config.manager->endpoint(QString(63, QLatin1Char('a'))), QStringLiteral("https://%1:8443/api/v1").arg(QString(63, QLatin1Char('a'))));
}

TEST(ProductConfigRecords, CodeTheirJson)
{
    Attributes attributes;
    attributes.postfixForHostname = QStringLiteral(".example.com");
    attributes.loginTypes = QStringList{QStringLiteral("a")};
    const ProductConfig config{QStringLiteral("https://sso.example.com"),
                               Authentication{QStringLiteral("id"), AuthenticationType::customHostname, QStringLiteral("l"), attributes}};
    const nlohmann::json json = config;
    // The keys come out in alphabetical order because nlohmann::json keeps objects sorted, so the
    // order of the struct's fields does not matter here.
    EXPECT_EQ(json.dump(), R"({"authentication":{"attributes":{"loginTypes":["a"],"postfixForHostname":".example.com"},"id":"id","label":"l","type":"custom-hostname"},"endpoint":"https://sso.example.com"})");
    EXPECT_EQ(json.get<ProductConfig>(), config);
    // A missing "authentication" is read as no value, whereas an explicit null is refused below.
    EXPECT_EQ(nlohmann::json::parse(R"({"endpoint":"e"})").get<ProductConfig>(), (ProductConfig{QStringLiteral("e"), std::nullopt}));

    // In turn: a type in the wrong case, missing attributes, and a null authentication. Unlike the
    // Info.plist, JSON has no fallback for an unknown type.
    const char *refused[] = {R"({"id":"i","label":"l","attributes":{},"type":"Ferrowin"})", R"({"id":"i","label":"l","type":"ferrowin"})",
                             R"({"authentication":null})"};
    EXPECT_THROW(nlohmann::json::parse(refused[0]).get<Authentication>(), nlohmann::json::exception);
    EXPECT_THROW(nlohmann::json::parse(refused[1]).get<Authentication>(), nlohmann::json::exception);
    EXPECT_THROW(nlohmann::json::parse(refused[2]).get<ProductConfig>(), nlohmann::json::exception);
}

// A postfix that has been set is taken even if it is empty; defaultHostnamePostfix must not step
// in for it.
TEST(ProductConfigManager, ConfiguredPostfixIsTakenEvenWhenEmpty)
{
    const Configured config(QStringLiteral("custom-hostname"));
    Attributes attributes;
    attributes.postfixForHostname = QString();
    config.manager->setProductConfig(
        ProductConfig{QStringLiteral("https://sso.example.com"), Authentication{QString(), AuthenticationType::customHostname, QString(), attributes}});
    EXPECT_EQ(config.manager->hostnamePostfix(), QString());
}

} // namespace
