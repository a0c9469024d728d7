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

// One lock for the process-wide session, held for a whole load, save or clear (keychain and
// settings included) so that a load never sees half of a save or clear.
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

bool hasText(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

std::shared_ptr<AuthenticatedSession> decode(const QString &json)
{
    std::optional<AuthenticatedSession> session = JsonUtils::jsonToObject<AuthenticatedSession>(json);
    return session ? std::make_shared<AuthenticatedSession>(std::move(*session)) : nullptr;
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

bool AccountKeychain::storeInKeychain(const QString &sessionJson)
{
    try {
        sessionStore_->update(sessionJson, sessionKey);
        return true;
    } catch (const std::exception &error) {
        // The keychain's errors name the failure, never the value.
        Logger::service().error(QStringLiteral("could not store the signed-in session in the keychain: ")
                                + QString::fromUtf8(error.what()));
        return false;
    }
}

std::shared_ptr<AuthenticatedSession> AccountKeychain::loadSession()
{
    QMutexLocker lock(&sessionMutex());
    std::shared_ptr<AuthenticatedSession> &cached = processSession();
    if (cached && hasText(cached->nickname()) && hasText(cached->accessToken()))
        return cached;

    std::optional<QString> stored;
    try {
        stored = sessionStore_->get(sessionKey);
    } catch (const std::exception &error) {
        Logger::service().error(QStringLiteral("could not read the signed-in session from the keychain: ")
                                + QString::fromUtf8(error.what()));
    }
    if (stored && !stored->isEmpty()) {
        std::shared_ptr<AuthenticatedSession> session = decode(*stored);
        if (session)
            cached = session;
        return session;
    }

    const QString earlier = defaults_->value(&UserDefaultPreferenceKeys::authSession);
    if (earlier.isEmpty())
        return nullptr;
    std::shared_ptr<AuthenticatedSession> session = decode(earlier);
    if (!session)
        return nullptr;
    // Only a session safely in the keychain leaves the settings; otherwise the next load tries
    // again.
    if (storeInKeychain(earlier))
        defaults_->set(QString(), &UserDefaultPreferenceKeys::authSession);
    cached = session;
    return session;
}

void AccountKeychain::saveSession(const QString &sessionJson)
{
    QMutexLocker lock(&sessionMutex());
    std::shared_ptr<AuthenticatedSession> session = decode(sessionJson);
    if (!session)
        return;
    storeInKeychain(JsonUtils::objectToJson(*session).value_or(QString()));
    defaults_->set(QString(), &UserDefaultPreferenceKeys::authSession);
    defaults_->set(session->nickname().value_or(QString()), &UserDefaultPreferenceKeys::userName);
    defaults_->set(session->enterpriseName().value_or(QString()), &UserDefaultPreferenceKeys::enterpriseName);
    processSession() = std::move(session);
}

void AccountKeychain::clearSession()
{
    QMutexLocker lock(&sessionMutex());
    try {
        sessionStore_->remove(sessionKey);
    } catch (const std::exception &) {
        // Nothing stored is the usual reason; only a session that stays behind is worth a line.
        bool remains = false;
        try {
            remains = sessionStore_->get(sessionKey).has_value();
        } catch (const std::exception &) {
        }
        if (remains)
            Logger::service().error(QStringLiteral("could not remove the signed-in session from the keychain"));
    }
    defaults_->set(QString(), &UserDefaultPreferenceKeys::authSession);
    defaults_->set(QString(), &UserDefaultPreferenceKeys::userName);
    defaults_->set(QString(), &UserDefaultPreferenceKeys::enterpriseName);
    processSession().reset();
}
