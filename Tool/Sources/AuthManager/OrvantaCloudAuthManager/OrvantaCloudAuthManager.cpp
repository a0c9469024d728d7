/*
 * Puts one sign-in service behind a front that reports failures as text. The configuration decides
 * which service is created, and login() and doAuthFromLocal() pass through to it, turning
 * exceptions into a log line and a returned message. Independently, a timer loads the stored
 * session on each tick and gives it to the same service for renewal. The service can be replaced
 * while a refresh waits, so it is looked up again after the keychain answers.
 */
#include "OrvantaCloudAuthManager.h"

#include "Service/DomainService.h"
#include "Service/ExternalLinkV2Service.h"

#include <Keychain/AccountKeychain.h>
#include <Logger/Logger.h>
#include <Utils/DetachedTask.h>

#include <QPointer>

namespace {

const QString noService = QStringLiteral("authService is nil");

// Logs a failed refresh; the next attempt is the next tick.
QCoro::Task<void> refresh(QCoro::Task<void> refreshing)
{
    // The refresh runs detached, with no caller to receive an exception, so it has to end here.
    try {
        co_await std::move(refreshing);
    } catch (const std::exception &error) {
        Logger::service().error(QString::fromUtf8(error.what()));
    }
}

} // namespace

OrvantaCloudAuthManager &OrvantaCloudAuthManager::shared()
{
    // Never released: the refresh timer runs as long as the process.
    static OrvantaCloudAuthManager *const instance = new OrvantaCloudAuthManager(ProductConfigManager::shared(), AuthManager::shared());
    return *instance;
}

OrvantaCloudAuthManager::OrvantaCloudAuthManager(std::shared_ptr<ProductConfigManager> config, std::shared_ptr<AuthManager> auth,
                                                 Options options)
    : config_(std::move(config)), auth_(std::move(auth)), options_(std::move(options))
{
    // The timer is also the connection's context object, so the lambda holding this is
    // disconnected when the timer is destroyed with the manager.
    QObject::connect(&refreshTokenTimer_, &QTimer::timeout, &refreshTokenTimer_, [this] {
        if (authService_)
            startDetached(refresh(refreshStoredSession()));
    });
    setUpAuthService();
    startRefreshToken();
}

OrvantaCloudAuthManager::~OrvantaCloudAuthManager()
{
    refreshTokenTimer_.stop();
}

void OrvantaCloudAuthManager::setUpAuthService()
{
    // Assigning destroys the previous service, and with it the token and account it had gathered;
    // a sign-in under way there does not carry over.
    if (config_->authenticationType() == AuthenticationType::customHostname)
        authService_ = std::make_unique<DomainService>(config_, auth_, options_.polling);
    else
        authService_ = std::make_unique<ExternalLinkV2Service>(config_, auth_, options_.polling);
}

QCoro::Task<std::optional<QString>> OrvantaCloudAuthManager::login()
{
    if (!authService_)
        co_return noService;
    try {
        co_await authService_->login();
    } catch (const std::exception &error) {
        Logger::service().error(QString::fromUtf8(error.what()));
        co_return QString::fromUtf8(error.what());
    }
    co_return std::nullopt;
}

// The pair tells refusal from failure: {false, nothing} means the service answered no, {false,
// text} that it threw or is not there, {true, nothing} that the session was accepted.
QCoro::Task<std::pair<bool, std::optional<QString>>> OrvantaCloudAuthManager::doAuthFromLocal(std::shared_ptr<AuthenticatedSession> session)
{
    if (!authService_)
        co_return std::pair<bool, std::optional<QString>>{false, noService};
    try {
        const bool accepted = co_await authService_->doAuthFromLocal(std::move(session));
        co_return std::pair<bool, std::optional<QString>>{accepted, std::nullopt};
    } catch (const std::exception &error) {
        Logger::service().error(QString::fromUtf8(error.what()));
        co_return std::pair<bool, std::optional<QString>>{false, QString::fromUtf8(error.what())};
    }
}

void OrvantaCloudAuthManager::startRefreshToken()
{
    // Starting a running QTimer restarts its period: with the default 24 hours, a call 20 hours in
    // moves the next tick to hour 44.
    refreshTokenTimer_.start(options_.refreshPeriod);
}

QCoro::Task<void> OrvantaCloudAuthManager::refreshStoredSession()
{
    // The manager may be gone, or its flow replaced, once the keychain answers.
    const QPointer<QTimer> alive(&refreshTokenTimer_);
    AccountKeychain keychain;
    std::shared_ptr<AuthenticatedSession> session = co_await keychain.loadSession();
    // The order matters: alive must be tested before authService_, because once the timer is gone
    // so is the manager, and reading its member would be invalid.
    if (!session || !alive || !authService_)
        co_return;
    co_await authService_->refreshToken(std::move(session));
}
