#pragma once

#include "OrvantaCloudAuthService.h"
#include "PollingTimer.h"

#include <AuthManager/AuthHandler.h>
#include <AuthManager/AuthManager.h>

#include <QObject>
#include <QUrl>

#include <memory>
#include <optional>

// What both interactive sign-in flows are made of: their own sign-in interface client, the
// hand-over, the token and account of the sign-in under way, and two polling timers (1: the
// token, 2: the account). A start of a timer replaces the one in its place.
//
// Lives on the event loop's thread, which serialises every access to its state. A poll never
// outlives the flow: after each suspension it checks that the flow still exists.
class PollingAuthService : public QObject, public OrvantaCloudAuthService
{
public:
    ~PollingAuthService() override;

    const std::optional<TokenInfo> &authToken() const { return authToken_; }
    const std::optional<AccountInfo> &accountInfo() const { return accountInfo_; }
    // Null until the timer is first started; a stopped timer stays in place.
    const PollingTimer *checkLoginStatusTimer() const { return checkLoginStatusTimer_.get(); }
    const PollingTimer *getLoginAccountTimer() const { return getLoginAccountTimer_.get(); }

protected:
    enum class AccountChoice { lastLoginElseFirst, lastLoginOnly };

    PollingAuthService(std::shared_ptr<ProductConfigManager> config, std::shared_ptr<AuthManager> auth, PollingTimer::Timing timing);

    // The address when the URL opener would open it (http or https with a host).
    static std::optional<QUrl> browserAddress(const std::optional<QString> &text);
    // Shows the address in the browser; false when nothing could.
    static QCoro::Task<bool> openInBrowser(QUrl address);

    void startTimer(std::unique_ptr<PollingTimer> &timer, PollingTimer::Poll poll, std::function<void()> deadlinePassed = {});
    // Cancels the timer if it was ever started: a poll may run before login() has made one.
    static void cancelTimer(const std::unique_ptr<PollingTimer> &timer);
    // Hands over the session's tokens with the account the user signed in with: the first
    // account whose lastLogin is true, else (when the choice allows) the first account. False
    // without a request when the session has no access token; false when no account fits.
    QCoro::Task<bool> adoptSession(std::shared_ptr<AuthenticatedSession> session, AccountChoice choice);

    AuthHandler authHandler_;
    std::shared_ptr<AuthManager> auth_;
    PollingTimer::Timing timing_;
    std::optional<TokenInfo> authToken_;
    std::optional<AccountInfo> accountInfo_;
    std::unique_ptr<PollingTimer> checkLoginStatusTimer_;
    std::unique_ptr<PollingTimer> getLoginAccountTimer_;
};
