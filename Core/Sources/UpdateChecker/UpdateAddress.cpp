/*
 * Returns an address unchanged when it is https with a host, or http to a loopback host, and
 * nothing otherwise.
 */
#include "UpdateAddress.h"

#include <QHostAddress>

std::optional<QUrl> updateAddress(const QString &text)
{
    return updateAddress(QUrl(text, QUrl::StrictMode));
}

std::optional<QUrl> updateAddress(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"https")
        return url;
    const QString host = url.host().toLower();
    if (scheme == u"http" && (host == u"localhost" || QHostAddress(host).isLoopback()))
        return url;
    return std::nullopt;
}
