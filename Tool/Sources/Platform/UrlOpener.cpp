#include "UrlOpener.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QLoggingCategory>

#include <atomic>

namespace Platform {

namespace {

Q_LOGGING_CATEGORY(urlOpening, "navello.urlopener")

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

// Not QDesktopServices: on a platform without services (a headless service runs offscreen) Qt
// warns with the whole address, and a sign-in address carries the sign-in state in its query.
bool DesktopUrlOpener::openWebAddress(const QUrl &url)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
                                                       QStringLiteral("org.freedesktop.portal.OpenURI"), QStringLiteral("OpenURI"));
    call << QString() << url.toString(QUrl::FullyEncoded) << QVariantMap();
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    const QString place = url.scheme() + QStringLiteral("://") + url.host();
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [place](QDBusPendingCallWatcher *reply) {
        if (reply->isError())
            qCWarning(urlOpening, "Opening an address on %s failed: %s", qUtf8Printable(place), qUtf8Printable(reply->error().name()));
        reply->deleteLater();
    });
    return true;
}

} // namespace Platform
