#pragma once

#include "KeychainType.h"

#include <AuthenticatedSession/AuthenticatedSession.h>
#include <Preferences/UserDefaultsType.h>

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>

// Keeps the signed-in session across launches. The session, tokens and all, lives in the
// keychain (scope "account", key "AuthSession"); the settings suite only shows the account's
// display name ("UserName") and enterprise name ("EnterpriseName"). The "AuthSession" setting is
// where earlier installations kept the session in the clear: the first load moves it into the
// keychain and empties it.
//
// Callers make a fresh AccountKeychain for every use; the last session loaded or saved is kept
// for the whole process. Operations are tasks of the caller's thread and reach the store in the
// order they were asked for, which the store keeps. Keychain failures are logged without any
// token or session text; only a load throws, when the store cannot be read (a keychain that did
// not answer in time), since a session it could not see is no missing session.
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
    virtual QCoro::Task<std::shared_ptr<AuthenticatedSession>> loadSession();
    // Stores the session given as JSON text; text that does not read as a session is ignored.
    virtual QCoro::Task<void> saveSession(QString sessionJson);
    // Forgets the session everywhere.
    virtual QCoro::Task<void> clearSession();

    // The session shared by every AccountKeychain of the process; nothing at start.
    static std::shared_ptr<AuthenticatedSession> cachedSession();

private:
    QString service_;
    QString accountKey_;
    std::shared_ptr<KeychainType> sessionStore_;
    std::shared_ptr<UserDefaultsType> defaults_;
};
