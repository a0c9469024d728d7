#pragma once

#include "PollingAuthService.h"

// The device-code sign-in, for a product signed in under a customer's host name: login() gets a
// device code and opens the verification page; timer 1 exchanges the code for a token, timer 2
// fetches the accounts with it and hands the first one over. Its sessions are never refreshed.
class DomainService : public PollingAuthService
{
public:
    // The shared configuration and hand-over by default.
    explicit DomainService(std::shared_ptr<ProductConfigManager> config = ProductConfigManager::shared(),
                           std::shared_ptr<AuthManager> auth = AuthManager::shared(), PollingTimer::Timing timing = {});

    // Throws the device request's error, or SignInError when the reply has no usable
    // verification address or no device code (then nothing is opened and no timer changes), or
    // when the browser could not show the address (then no timer changes).
    QCoro::Task<void> login() override;
    // The session's access token with the account whose lastLogin is true, else the first one.
    QCoro::Task<bool> doAuthFromLocal(std::shared_ptr<AuthenticatedSession> session) override;
    // Nothing to renew: completes at once.
    QCoro::Task<void> refreshToken(std::shared_ptr<AuthenticatedSession> session) override;

    void startCheckLoginStatusTimer(const QString &deviceCode);
    void startGetLoginAccountTimer();
    // One token poll; a failure is one error line.
    QCoro::Task<void> doPostToken(QString deviceCode);
    // One account poll once a token with an access token is there; a failure is one error line.
    QCoro::Task<void> DoGetAccount();
};
