#pragma once

#include <AuthManager/AccountInfo.h>
#include <AuthManager/AuthHandover.h>
#include <AuthenticatedSession/AuthenticatedSession.h>

#include <QCoro/QCoroTask>

#include <memory>

// A way of signing in against the code-hosting service, as the cloud sign-in manager uses it.
class OrvantaCloudAuthService
{
public:
    virtual ~OrvantaCloudAuthService() = default;

    // Starts an interactive sign-in: opens the service's page in the browser and leaves polling
    // timers running. Returns once started; never waits for the user. Throws when the service
    // cannot start one, naming what was missing but no credential, and when no browser showed
    // the page.
    virtual QCoro::Task<void> login() = 0;
    // Signs the agent in with a stored session; true when the agent accepted it.
    virtual QCoro::Task<bool> doAuthFromLocal(std::shared_ptr<AuthenticatedSession> session) = 0;
    // Renews the session's tokens where the sign-in kind has renewable ones.
    virtual QCoro::Task<void> refreshToken(std::shared_ptr<AuthenticatedSession> session) = 0;

    // The hand-over of an account signed in with the given tokens and domain: the account's
    // enterprise user name (else its nickname) as both user name and nickname; every absent text
    // as empty text.
    static AuthHandover handoverOf(const AccountInfo &account, const std::optional<QString> &accessToken,
                                   const std::optional<QString> &refreshToken, const std::optional<QString> &domain);
};
