#pragma once

#include "Keychain.h"
#include "KeychainType.h"

#include <AuthenticatedSession/AuthenticatedSession.h>
#include <Preferences/UserDefaultsType.h>

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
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
// token or session text. A save or clear answers whether the keychain carried it out; only a
// load throws, when the store cannot be read (a keychain that did not answer in time), since a
// session it could not see is no missing session.
//
// A clear the keychain did not carry out is not undone later: it is marked in the settings
// ("AuthSessionRemovalPending"), and the next load removes the session before anything is read,
// adopting none until the removal is done. One call waits for the keychain once.
class AccountKeychain
{
public:
    // The platform keychain, waiting as long as given for its answers, and the shared settings
    // suite.
    explicit AccountKeychain(std::chrono::milliseconds answerWait = Keychain::defaultAnswerWait);
    // Another session store and settings store (tests).
    AccountKeychain(std::shared_ptr<KeychainType> sessionStore, std::shared_ptr<UserDefaultsType> defaults);
    virtual ~AccountKeychain() = default;

    const QString &service() const { return service_; }
    const QString &accountKey() const { return accountKey_; }

    // The session of the process while it has a nickname and an access token, else the one in
    // the keychain, else the one an earlier installation left in the settings; nothing when
    // there is none, it does not read as a session, or a removal is still to be done. A read that
    // a save or clear of this process overtook gives what that one left.
    virtual QCoro::Task<std::shared_ptr<AuthenticatedSession>> loadSession();
    // Stores the session given as JSON text; text that does not read as a session is ignored.
    // True when the keychain stored it and the settings show its names; a name the settings
    // refuse (NUL in it) is shown as empty text, never as the previous session's. A session the
    // keychain did not store changes nothing: the session before stays in force.
    virtual QCoro::Task<bool> saveSession(QString sessionJson);
    // Forgets the session everywhere; true when the keychain holds it no more.
    virtual QCoro::Task<bool> clearSession();

    // The session shared by every AccountKeychain of the process; nothing at start.
    static std::shared_ptr<AuthenticatedSession> cachedSession();

private:
    QString service_;
    QString accountKey_;
    std::shared_ptr<KeychainType> sessionStore_;
    std::shared_ptr<UserDefaultsType> defaults_;
};
