/*
 * Checks that an address is a web address before a subclass's handler sees it, and keeps the
 * process-wide opener in an atomic shared pointer, so it can be replaced while other threads read
 * it.
 */
#include "UrlOpener.h"

#include "DesktopUrlOpener.h"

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

QCoro::Task<UrlOpener::Outcome> UrlOpener::open(QUrl url)
{
    if (!isWebAddress(url))
        co_return Outcome::refused;
    const bool opened = co_await openWebAddress(std::move(url));
    co_return opened ? Outcome::opened : Outcome::failed;
}

QCoro::Task<UrlOpener::Outcome> UrlOpener::openShared(QUrl url)
{
    // This copy lives in the coroutine's frame, so a setShared() during the wait cannot destroy
    // the opener in use.
    const std::shared_ptr<UrlOpener> opener = shared();
    co_return co_await opener->open(std::move(url));
}

bool UrlOpener::isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

QString UrlOpener::placeOf(const QUrl &url)
{
    return url.scheme() + QStringLiteral("://") + url.host();
}

std::shared_ptr<UrlOpener> UrlOpener::shared()
{
    return current().load();
}

void UrlOpener::setShared(std::shared_ptr<UrlOpener> opener)
{
    current().store(opener ? std::move(opener) : desktop());
}

} // namespace Platform
