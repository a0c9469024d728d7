#pragma once

#include "PollingAuthService.h"

// The browser-link sign-in, for every login type but custom-hostname: login() gets an auth state
// and opens its sign-in page; timer 1 exchanges the state for a token, timer 2 fetches the
// state's account with it and hands it over. Its sessions are renewed by refreshToken().
class ExternalLinkV2Service : public PollingAuthService
{
public:
    // The shared configuration and hand-over by default.
    explicit ExternalLinkV2Service(std::shared_ptr<ProductConfigManager> config = ProductConfigManager::shared(),
                                   std::shared_ptr<AuthManager> auth = AuthManager::shared(), PollingTimer::Timing timing = {});

    // Throws the auth-state request's error, or SignInError when the reply has no usable sign-in
    // address or no state (then nothing is opened and no timer changes), or when the browser could
    // not show the address (then no timer changes). An empty state is used.
    QCoro::Task<void> login() override;
    // The session's access token with the first account whose lastLogin is true; false without
    // a hand-over when there is none.
    QCoro::Task<bool> doAuthFromLocal(std::shared_ptr<AuthenticatedSession> session) override;
    // Renews both tokens and hands them over with the session's own names and domain; throws
    // the request's error. Nothing happens for a session without a refresh token or a reply
    // missing either token.
    QCoro::Task<void> refreshToken(std::shared_ptr<AuthenticatedSession> session) override;

    void startCheckLoginStatusTimer(const QString &state);
    // Starts timer 2.
    void getLoginAccount(const QString &state);
    // One token poll; a failure or a token without access token or domain is one error line.
    QCoro::Task<void> doPostTokenWithState(QString state);
    // One account poll; before a usable token, and on failure, one error line.
    QCoro::Task<void> DoGetAccount(QString state);
};
