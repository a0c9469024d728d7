#include "UrlOpener.h"

#include <QDesktopServices>

#include <atomic>

namespace Platform {

namespace {

std::shared_ptr<UrlOpener> desktop()
{
    static const auto opener = std::make_shared<DesktopUrlOpener>();
    return opener;
}

std::atomic<std::shared_ptr<UrlOpener>> &current()
{
    static std::atomic<std::shared_ptr<UrlOpener>> opener{desktop()};
    return opener;
}

} // namespace

UrlOpener::Outcome UrlOpener::open(const QUrl &url)
{
    if (!isWebAddress(url))
        return Outcome::refused;
    return openWebAddress(url) ? Outcome::opened : Outcome::failed;
}

bool UrlOpener::isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

std::shared_ptr<UrlOpener> UrlOpener::shared()
{
    return current().load();
}

void UrlOpener::setShared(std::shared_ptr<UrlOpener> opener)
{
    current().store(opener ? std::move(opener) : desktop());
}

bool DesktopUrlOpener::openWebAddress(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

} // namespace Platform
