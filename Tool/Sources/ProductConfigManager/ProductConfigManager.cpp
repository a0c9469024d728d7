/*
 * Answers sign-in questions by combining the configuration loaded at construction with the
 * "CustomEndPoint" setting. Queries work on a copy of the configuration taken under the mutex, so
 * the lock is never held while settings are accessed. The login type decides in resolvedEndpoint()
 * whether the setting is cleared, used or ignored; endpoint() prefers a non-empty setting whatever
 * the type, then passes through url() to swap the host.
 */
#include "ProductConfigManager.h"

#include <Logger/Logger.h>
#include <Preferences/SharedUserDefaults.h>
#include <Preferences/UserDefaultPreferenceKeys.h>

#include <QRegularExpression>

const QString ProductConfigManager::defaultHostnamePostfix = QStringLiteral(".navello.orvanta.dev");

std::shared_ptr<ProductConfigManager> ProductConfigManager::shared()
{
    // Initialisation of a function-local static is thread-safe, so simultaneous first callers get
    // the same manager.
    static const std::shared_ptr<ProductConfigManager> instance = std::make_shared<ProductConfigManager>();
    return instance;
}

ProductConfigManager::ProductConfigManager(std::shared_ptr<UserDefaultsType> defaults)
    : defaults_(defaults ? std::move(defaults) : std::shared_ptr<UserDefaultsType>(sharedUserDefaults())),
      productConfig_(ProductConfig::loadFromBundle())
{
    if (!productConfig_)
        Logger::service().info(QStringLiteral("Error: load login config faild"));
}

std::optional<ProductConfig> ProductConfigManager::productConfig() const
{
    QMutexLocker lock(&mutex_);
    return productConfig_;
}

void ProductConfigManager::setProductConfig(std::optional<ProductConfig> config)
{
    QMutexLocker lock(&mutex_);
    productConfig_ = std::move(config);
}

std::optional<AuthenticationType> ProductConfigManager::authenticationType() const
{
    // One copy serves both the test and the read; calling productConfig() twice could straddle a
    // setProductConfig() from another thread.
    const std::optional<ProductConfig> config = productConfig();
    if (!config || !config->authentication)
        return std::nullopt;
    return config->authentication->type;
}

bool ProductConfigManager::isCustomHostname() const
{
    // An empty optional equals no type, so without a configuration or authentication this and the
    // two queries below are all false.
    return authenticationType() == AuthenticationType::customHostname;
}

bool ProductConfigManager::isExternalLinkV2() const
{
    return authenticationType() == AuthenticationType::externalLinkV2;
}

bool ProductConfigManager::isFerrowin() const
{
    return authenticationType() == AuthenticationType::ferrowin;
}

QString ProductConfigManager::hostnamePostfix() const
{
    const std::optional<ProductConfig> config = productConfig();
    if (config && config->authentication && config->authentication->attributes.postfixForHostname)
        return *config->authentication->attributes.postfixForHostname;
    return defaultHostnamePostfix;
}

QString ProductConfigManager::resolvedEndpoint() const
{
    const std::optional<ProductConfig> config = productConfig();
    const std::optional<AuthenticationType> type = config && config->authentication
        ? std::optional<AuthenticationType>(config->authentication->type)
        : std::nullopt;
    // This const query writes: emptying the setting also makes a later endpoint(host) start from
    // the configured endpoint instead of an old custom one.
    if (type == AuthenticationType::externalLinkV2) {
        defaults_->set(QString(), &UserDefaultPreferenceKeys::customEndPoint);
    } else if (type == AuthenticationType::customHostname) {
        const QString custom = defaults_->value(&UserDefaultPreferenceKeys::customEndPoint);
        if (!custom.isEmpty())
            return custom;
    }
    return config ? config->endpoint : QString();
}

QString ProductConfigManager::endpoint(const QString &host) const
{
    // The login type is not consulted, so the result can depend on whether resolvedEndpoint() has
    // cleared the setting before.
    QString base = defaults_->value(&UserDefaultPreferenceKeys::customEndPoint);
    if (base.isEmpty()) {
        const std::optional<ProductConfig> config = productConfig();
        base = config ? config->endpoint : QString();
    }
    const QUrl address(base, QUrl::StrictMode);
    if (base.isEmpty() || !address.isValid())
        return {};
    const std::optional<QUrl> replaced = url(address, host);
    return replaced ? replaced->toString() : QString();
}

std::optional<QUrl> ProductConfigManager::url(const QUrl &address, const QString &host)
{
    // The host is checked before setHost because setHost takes more than names, for instance an
    // IPv6 literal such as "::1", which isHostName refuses for its colons.
    if (!address.isValid() || !isHostName(host))
        return std::nullopt;
    QUrl replaced = address;
    replaced.setHost(host, QUrl::StrictMode);
    if (!replaced.isValid())
        return std::nullopt;
    return replaced;
}

bool ProductConfigManager::isHostName(const QString &host)
{
    // One leading character, up to 61 inner ones and one closing character make the limit of 63.
    // The group is optional, so "a" matches, while "a-" fails because a hyphen cannot close a
    // label.
    static const QRegularExpression label(QStringLiteral("^[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?$"));
    if (host.isEmpty())
        return false;
    // split keeps empty parts, so "a..b", ".a" and "a." each yield an empty label and are refused.
    for (const QString &part : host.split(QLatin1Char('.'))) {
        if (!label.match(part).hasMatch())
            return false;
    }
    return true;
}
