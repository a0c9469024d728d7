#pragma once

#include "Service/OrvantaCloudAuthService.h"
#include "Service/PollingTimer.h"

#include <AuthManager/AuthManager.h>
#include <ProductConfigManager/ProductConfigManager.h>

#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>

// The periods of the cloud sign-in manager; the product's by default.
struct OrvantaCloudAuthOptions
{
    std::chrono::milliseconds refreshPeriod = std::chrono::hours(24);
    // The polling timers of the sign-in flow.
    PollingTimer::Timing polling;
};

// The accounts library's entry point: runs the sign-in flow of the configured login type
// (device code for custom-hostname, the browser link for every other type and for none), adopts
// a stored session, and renews the stored session's tokens once a day. Failures come back as
// text, after one error line; nothing throws. Lives on the event loop's thread.
class OrvantaCloudAuthManager
{
public:
    using Options = OrvantaCloudAuthOptions;

    // The process-wide manager over the shared configuration and hand-over.
    static OrvantaCloudAuthManager &shared();

    // Chooses the sign-in flow and starts the refresh timer; sends nothing.
    OrvantaCloudAuthManager(std::shared_ptr<ProductConfigManager> config, std::shared_ptr<AuthManager> auth, Options options = {});
    ~OrvantaCloudAuthManager();
    OrvantaCloudAuthManager(const OrvantaCloudAuthManager &) = delete;
    OrvantaCloudAuthManager &operator=(const OrvantaCloudAuthManager &) = delete;

    OrvantaCloudAuthService *authService() const { return authService_.get(); }
    const QTimer &refreshTokenTimer() const { return refreshTokenTimer_; }

    // Replaces the flow by the one the configured login type calls for.
    void setUpAuthService();
    // Nothing once the sign-in has been started, else what went wrong.
    QCoro::Task<std::optional<QString>> login();
    // Whether the agent accepted the session, and what went wrong if anything did.
    QCoro::Task<std::pair<bool, std::optional<QString>>> doAuthFromLocal(std::shared_ptr<AuthenticatedSession> session);
    // (Re)starts the refresh timer: the first tick one period from now, then every period.
    void startRefreshToken();

private:
    // Renews the stored session's tokens, when a session is stored.
    QCoro::Task<void> refreshStoredSession();

    std::shared_ptr<ProductConfigManager> config_;
    std::shared_ptr<AuthManager> auth_;
    Options options_;
    std::unique_ptr<OrvantaCloudAuthService> authService_;
    QTimer refreshTokenTimer_;
};
