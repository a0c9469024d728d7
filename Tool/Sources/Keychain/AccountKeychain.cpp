#include "AccountKeychain.h"

#include <Logger/Logger.h>
#include <Logger/ProductConfiguration.h>
#include <Preferences/SharedUserDefaults.h>
#include <Preferences/UserDefaultPreferenceKeys.h>
#include <Utils/JsonUtils.h>

#include <QMutex>

namespace {

const QString sessionKey = QStringLiteral("AuthSession");

// Guards the process-wide session, which any thread may read, and its generation.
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

// Counts the saves and clears of this process, so a read the keychain answers after one of them
// can tell.
quint64 &processGeneration()
{
    static quint64 generation = 0;
    return generation;
}

quint64 sessionGeneration()
{
    QMutexLocker lock(&sessionMutex());
    return processGeneration();
}

void setProcessSession(std::shared_ptr<AuthenticatedSession> session)
{
    QMutexLocker lock(&sessionMutex());
    processSession() = std::move(session);
}

// A save or a clear: the session of the process from now on.
void replaceProcessSession(std::shared_ptr<AuthenticatedSession> session)
{
    QMutexLocker lock(&sessionMutex());
    processSession() = std::move(session);
    ++processGeneration();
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

// The keychain's errors name the failure, never the value.
void logKeychainFailure(const QString &what, const std::exception &error)
{
    Logger::service().error(what + QStringLiteral(": ") + QString::fromUtf8(error.what()));
}

// Writes the session text to the keychain; false (and an error line) when that fails.
QCoro::Task<bool> storeInKeychain(std::shared_ptr<KeychainType> store, QString sessionJson)
{
    try {
        co_await store->update(sessionJson, sessionKey);
        co_return true;
    } catch (const std::exception &error) {
        logKeychainFailure(QStringLiteral("could not store the signed-in session in the keychain"), error);
    }
    co_return false;
}

// Removes the session from the keychain; true also when there was none, false (and an error
// line) when the keychain did not remove it.
QCoro::Task<bool> removeFromKeychain(std::shared_ptr<KeychainType> store)
{
    try {
        co_await store->remove(sessionKey);
        co_return true;
    } catch (const std::exception &error) {
        if (const auto *keychainError = dynamic_cast<const Keychain::Error *>(&error); keychainError && keychainError->isNoSuchItem())
            co_return true;
        logKeychainFailure(QStringLiteral("could not remove the signed-in session from the keychain"), error);
    }
    co_return false;
}

// Shows the text under the key; a text the settings refuse shows as empty text, so that no name
// of an earlier session stays. False when the text could not be shown.
bool show(UserDefaultsType &defaults, const QString &text, PreferenceKey<QString> (UserDefaultPreferenceKeys::*key)() const)
{
    defaults.set(text, key);
    if (defaults.value(key) == text)
        return true;
    defaults.set(QString(), key);
    return false;
}

// The operations work on the stores given, never on the AccountKeychain, which callers may drop
// while an operation waits for the keychain.

QCoro::Task<std::shared_ptr<AuthenticatedSession>> load(std::shared_ptr<KeychainType> store, std::shared_ptr<UserDefaultsType> defaults)
{
    if (std::shared_ptr<AuthenticatedSession> cached = AccountKeychain::cachedSession();
        cached && hasText(cached->nickname()) && hasText(cached->accessToken()))
        co_return cached;

    // A sign-out the keychain did not carry out is finished first; what it left is never taken up.
    if (defaults->value(&UserDefaultPreferenceKeys::authSessionRemovalPending)) {
        if (co_await removeFromKeychain(store))
            defaults->set(false, &UserDefaultPreferenceKeys::authSessionRemovalPending);
        co_return std::shared_ptr<AuthenticatedSession>();
    }

    const quint64 generation = sessionGeneration();
    const std::optional<QString> stored = co_await store->get(sessionKey);
    // A save or clear asked after this read, and answered before it, has the last word.
    if (sessionGeneration() != generation)
        co_return AccountKeychain::cachedSession();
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

QCoro::Task<bool> save(std::shared_ptr<KeychainType> store, std::shared_ptr<UserDefaultsType> defaults, QString sessionJson)
{
    std::shared_ptr<AuthenticatedSession> session = decode(sessionJson);
    if (!session)
        co_return false;
    const bool stored = co_await storeInKeychain(store, JsonUtils::objectToJson(*session).value_or(QString()));
    // A session the keychain did not take is in force nowhere, here or at the next start: the
    // session, the names and the marks stay as they were.
    if (!stored)
        co_return false;
    // The stored session replaced whatever a failed sign-out left.
    defaults->set(false, &UserDefaultPreferenceKeys::authSessionRemovalPending);
    defaults->set(QString(), &UserDefaultPreferenceKeys::authSession);
    const bool nicknameShown = show(*defaults, session->nickname().value_or(QString()), &UserDefaultPreferenceKeys::userName);
    const bool enterpriseShown = show(*defaults, session->enterpriseName().value_or(QString()), &UserDefaultPreferenceKeys::enterpriseName);
    replaceProcessSession(std::move(session));
    co_return nicknameShown && enterpriseShown;
}

QCoro::Task<bool> clear(std::shared_ptr<KeychainType> store, std::shared_ptr<UserDefaultsType> defaults)
{
    const bool removed = co_await removeFromKeychain(store);
    defaults->set(!removed, &UserDefaultPreferenceKeys::authSessionRemovalPending);
    defaults->set(QString(), &UserDefaultPreferenceKeys::authSession);
    defaults->set(QString(), &UserDefaultPreferenceKeys::userName);
    defaults->set(QString(), &UserDefaultPreferenceKeys::enterpriseName);
    replaceProcessSession(nullptr);
    co_return removed;
}

} // namespace

AccountKeychain::AccountKeychain(std::chrono::milliseconds answerWait)
    : AccountKeychain(std::make_shared<Keychain>(QStringLiteral("account"), answerWait), sharedUserDefaults())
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

QCoro::Task<bool> AccountKeychain::saveSession(QString sessionJson)
{
    return save(sessionStore_, defaults_, std::move(sessionJson));
}

QCoro::Task<bool> AccountKeychain::clearSession()
{
    return clear(sessionStore_, defaults_);
}
