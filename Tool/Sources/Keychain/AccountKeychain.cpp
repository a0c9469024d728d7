#include "AccountKeychain.h"

#include "Keychain.h"

#include <Logger/Logger.h>
#include <Logger/ProductConfiguration.h>
#include <Preferences/SharedUserDefaults.h>
#include <Preferences/UserDefaultPreferenceKeys.h>
#include <Utils/JsonUtils.h>

#include <QMutex>

namespace {

const QString sessionKey = QStringLiteral("AuthSession");

// Guards the process-wide session, which any thread may read.
QMutex &sessionMutex()
{
    static QMutex mutex;
    return mutex;
}

std::shared_ptr<AuthenticatedSession> &processSession()
{
    static std::shared_ptr<AuthenticatedSession> session;
    return session;
}

void setProcessSession(std::shared_ptr<AuthenticatedSession> session)
{
    QMutexLocker lock(&sessionMutex());
    processSession() = std::move(session);
}

bool hasText(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

std::shared_ptr<AuthenticatedSession> decode(const QString &json)
{
    std::optional<AuthenticatedSession> session = JsonUtils::jsonToObject<AuthenticatedSession>(json);
    return session ? std::make_shared<AuthenticatedSession>(std::move(*session)) : nullptr;
}

// Writes the session text to the keychain; false (and an error line) when that fails.
QCoro::Task<bool> storeInKeychain(std::shared_ptr<KeychainType> store, QString sessionJson)
{
    try {
        co_await store->update(sessionJson, sessionKey);
        co_return true;
    } catch (const std::exception &error) {
        // The keychain's errors name the failure, never the value.
        Logger::service().error(QStringLiteral("could not store the signed-in session in the keychain: ")
                                + QString::fromUtf8(error.what()));
    }
    co_return false;
}

// The operations work on the stores given, never on the AccountKeychain, which callers may drop
// while an operation waits for the keychain.

QCoro::Task<std::shared_ptr<AuthenticatedSession>> load(std::shared_ptr<KeychainType> store, std::shared_ptr<UserDefaultsType> defaults)
{
    if (std::shared_ptr<AuthenticatedSession> cached = AccountKeychain::cachedSession();
        cached && hasText(cached->nickname()) && hasText(cached->accessToken()))
        co_return cached;

    const std::optional<QString> stored = co_await store->get(sessionKey);
    if (stored && !stored->isEmpty()) {
        std::shared_ptr<AuthenticatedSession> session = decode(*stored);
        if (session)
            setProcessSession(session);
        co_return session;
    }

    const QString earlier = defaults->value(&UserDefaultPreferenceKeys::authSession);
    if (earlier.isEmpty())
        co_return std::shared_ptr<AuthenticatedSession>();
    std::shared_ptr<AuthenticatedSession> session = decode(earlier);
    if (!session)
        co_return std::shared_ptr<AuthenticatedSession>();
    // Only a session safely in the keychain leaves the settings; otherwise the next load tries
    // again.
    if (co_await storeInKeychain(store, earlier))
        defaults->set(QString(), &UserDefaultPreferenceKeys::authSession);
    setProcessSession(session);
    co_return session;
}

QCoro::Task<void> save(std::shared_ptr<KeychainType> store, std::shared_ptr<UserDefaultsType> defaults, QString sessionJson)
{
    std::shared_ptr<AuthenticatedSession> session = decode(sessionJson);
    if (!session)
        co_return;
    co_await storeInKeychain(store, JsonUtils::objectToJson(*session).value_or(QString()));
    defaults->set(QString(), &UserDefaultPreferenceKeys::authSession);
    defaults->set(session->nickname().value_or(QString()), &UserDefaultPreferenceKeys::userName);
    defaults->set(session->enterpriseName().value_or(QString()), &UserDefaultPreferenceKeys::enterpriseName);
    setProcessSession(std::move(session));
}

QCoro::Task<void> clear(std::shared_ptr<KeychainType> store, std::shared_ptr<UserDefaultsType> defaults)
{
    bool removed = true;
    try {
        co_await store->remove(sessionKey);
    } catch (const std::exception &) {
        removed = false;
    }
    if (!removed) {
        // Nothing stored is the usual reason; only a session that stays behind, or a keychain that
        // cannot tell, is worth a line.
        bool remains = true;
        try {
            remains = (co_await store->get(sessionKey)).has_value();
        } catch (const std::exception &) {
        }
        if (remains)
            Logger::service().error(QStringLiteral("could not remove the signed-in session from the keychain"));
    }
    defaults->set(QString(), &UserDefaultPreferenceKeys::authSession);
    defaults->set(QString(), &UserDefaultPreferenceKeys::userName);
    defaults->set(QString(), &UserDefaultPreferenceKeys::enterpriseName);
    setProcessSession(nullptr);
}

} // namespace

AccountKeychain::AccountKeychain()
    : AccountKeychain(std::make_shared<Keychain>(QStringLiteral("account")), sharedUserDefaults())
{
}

AccountKeychain::AccountKeychain(std::shared_ptr<KeychainType> sessionStore, std::shared_ptr<UserDefaultsType> defaults)
    : service_(bundleIdentifierBase()),
      accountKey_(QStringLiteral("account")),
      sessionStore_(std::move(sessionStore)),
      defaults_(std::move(defaults))
{
}

std::shared_ptr<AuthenticatedSession> AccountKeychain::cachedSession()
{
    QMutexLocker lock(&sessionMutex());
    return processSession();
}

QCoro::Task<std::shared_ptr<AuthenticatedSession>> AccountKeychain::loadSession()
{
    return load(sessionStore_, defaults_);
}

QCoro::Task<void> AccountKeychain::saveSession(QString sessionJson)
{
    return save(sessionStore_, defaults_, std::move(sessionJson));
}

QCoro::Task<void> AccountKeychain::clearSession()
{
    return clear(sessionStore_, defaults_);
}
