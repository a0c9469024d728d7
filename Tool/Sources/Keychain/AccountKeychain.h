#pragma once

#include "KeychainType.h"

#include <AuthenticatedSession/AuthenticatedSession.h>
#include <Preferences/UserDefaultsType.h>

#include <QString>

#include <memory>

// Keeps the signed-in session across launches. The session, tokens and all, lives in the
// keychain (scope "account", key "AuthSession"); the settings suite only shows the account's
// display name ("UserName") and enterprise name ("EnterpriseName"). The "AuthSession" setting is
// where earlier installations kept the session in the clear: the first load moves it into the
// keychain and empties it.
//
// Callers make a fresh AccountKeychain for every use; the last session loaded or saved is kept
// for the whole process. No operation throws; keychain failures are logged without any token or
// session text.
class AccountKeychain
{
public:
    // The platform keychain and the shared settings suite.
    AccountKeychain();
    // Another session store and settings store (tests).
    AccountKeychain(std::shared_ptr<KeychainType> sessionStore, std::shared_ptr<UserDefaultsType> defaults);
    virtual ~AccountKeychain() = default;

    const QString &service() const { return service_; }
    const QString &accountKey() const { return accountKey_; }

    // The session of the process while it has a nickname and an access token, else the one in
    // the keychain, else the one an earlier installation left in the settings; nothing when
    // there is none or it does not read as a session.
    virtual std::shared_ptr<AuthenticatedSession> loadSession();
    // Stores the session given as JSON text; text that does not read as a session is ignored.
    virtual void saveSession(const QString &sessionJson);
    // Forgets the session everywhere.
    virtual void clearSession();

    // The session shared by every AccountKeychain of the process; nothing at start.
    static std::shared_ptr<AuthenticatedSession> cachedSession();

private:
    // Writes the session text to the keychain; false (and an error line) when that fails.
    bool storeInKeychain(const QString &sessionJson);

    QString service_;
    QString accountKey_;
    std::shared_ptr<KeychainType> sessionStore_;
    std::shared_ptr<UserDefaultsType> defaults_;
};
