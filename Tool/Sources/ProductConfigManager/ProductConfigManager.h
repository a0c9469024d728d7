#pragma once

#include "ProductConfig.h"

#include <Preferences/UserDefaultsType.h>

#include <QMutex>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

// The process's questions about the sign-in configuration: the login type, the endpoint to sign
// in against, and the endpoint under a customer's host name. The configuration is read once, when
// the manager is made; the "CustomEndPoint" setting is read (and, for external-link-v2, cleared)
// on each query. Queries never throw and are safe from any thread.
class ProductConfigManager
{
public:
    // The suffix a customer's host-name prefix is completed with when the configuration names none.
    static const QString defaultHostnamePostfix;

    // The process-wide manager, made on first use.
    static std::shared_ptr<ProductConfigManager> shared();

    // Loads the main bundle's configuration (logging "Error: load login config faild" when there
    // is none); settings are read and written in the given store, the shared suite by default.
    explicit ProductConfigManager(std::shared_ptr<UserDefaultsType> defaults = {});
    virtual ~ProductConfigManager() = default;

    std::optional<ProductConfig> productConfig() const;
    void setProductConfig(std::optional<ProductConfig> config);

    std::optional<AuthenticationType> authenticationType() const;
    bool isCustomHostname() const;
    bool isExternalLinkV2() const;
    bool isFerrowin() const;
    // The attributes' postfixForHostname when configured (even empty), else the built-in suffix.
    QString hostnamePostfix() const;
    // external-link-v2: empties "CustomEndPoint" and gives the configured endpoint;
    // custom-hostname: a non-empty "CustomEndPoint", else the configured endpoint; empty text
    // without configuration.
    QString resolvedEndpoint() const;
    // A non-empty "CustomEndPoint" (else the configured endpoint) with its host replaced; empty
    // text when there is no base, it does not parse or the host is refused (see url()).
    QString endpoint(const QString &host) const;
    // The address with only its host replaced. The host must be a host name: dot-separated labels
    // of ASCII letters, digits and inner hyphens, 1 to 63 characters each; anything else (which
    // could otherwise smuggle in user information, a port or a path) gives nothing, as does an
    // address that does not parse.
    static std::optional<QUrl> url(const QUrl &address, const QString &host);

    // Whether the text is a host name as url() accepts it.
    static bool isHostName(const QString &host);

private:
    std::shared_ptr<UserDefaultsType> defaults_;
    mutable QMutex mutex_;
    std::optional<ProductConfig> productConfig_;
};
