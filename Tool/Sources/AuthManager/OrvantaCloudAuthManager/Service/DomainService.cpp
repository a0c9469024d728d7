/*
 * Signs in with a device code by means of two polls that share authToken_. login() obtains the
 * code, opens the page and starts both timers; doPostToken() stores the token, and DoGetAccount()
 * idles until it finds one, then fetches the accounts and hands the first to AuthManager. Each
 * poll cancels its own timer on success, while a failed request is logged and leaves the timer
 * running. The service may be destroyed during a wait, so coroutines check a QPointer before
 * touching members again.
 */
#include "DomainService.h"

#include "SignInError.h"

#include <Logger/Logger.h>

#include <QPointer>

DomainService::DomainService(std::shared_ptr<ProductConfigManager> config, std::shared_ptr<AuthManager> auth, PollingTimer::Timing timing)
    : PollingAuthService(std::move(config), std::move(auth), std::move(timing))
{
}

QCoro::Task<void> DomainService::login()
{
    const QPointer<DomainService> guard(this);
    // Clears the previous attempt's results first, so that the account poll cannot pick up an old
    // token.
    authToken_.reset();
    accountInfo_.reset();
    const DeviceAuth device = co_await authHandler_.postDevice();
    if (!guard)
        co_return;
    const std::optional<QUrl> address = browserAddress(device.verificationUriComplete);
    if (!address)
        throw SignInError(SignInError::Case::noVerificationAddress);
    // Checked before the browser opens: without a code, the user would finish a page whose result
    // could not be fetched.
    if (!device.deviceCode || device.deviceCode->isEmpty())
        throw SignInError(SignInError::Case::noDeviceCode);
    // A page the user never saw cannot be finished: nothing polls for it.
    const bool opened = co_await openInBrowser(*address);
    if (!guard)
        co_return;
    if (!opened)
        throw SignInError(SignInError::Case::browserNotOpened);
    startCheckLoginStatusTimer(*device.deviceCode);
    startGetLoginAccountTimer();
}

QCoro::Task<bool> DomainService::doAuthFromLocal(std::shared_ptr<AuthenticatedSession> session)
{
    return adoptSession(std::move(session), AccountChoice::lastLoginElseFirst);
}

QCoro::Task<void> DomainService::refreshToken(std::shared_ptr<AuthenticatedSession>)
{
    co_return;
}

void DomainService::startCheckLoginStatusTimer(const QString &deviceCode)
{
    // The timer is the service's own, so a tick always finds the service.
    startTimer(checkLoginStatusTimer_, [this, deviceCode] { return doPostToken(deviceCode); });
}

void DomainService::startGetLoginAccountTimer()
{
    startTimer(getLoginAccountTimer_, [this] { return DoGetAccount(); });
}

QCoro::Task<void> DomainService::doPostToken(QString deviceCode)
{
    const QPointer<DomainService> guard(this);
    try {
        TokenInfo token = co_await authHandler_.postToken(deviceCode);
        if (!guard)
            co_return;
        const bool complete = token.accessToken && !token.accessToken->isEmpty();
        // Stored even when incomplete: a reply with an empty access token replaces authToken_ but
        // polling goes on. complete is worked out beforehand because the move empties token.
        authToken_ = std::move(token);
        if (complete)
            cancelTimer(checkLoginStatusTimer_);
    } catch (const std::exception &error) {
        Logger::service().error(QStringLiteral("doPostToken error: ") + QString::fromUtf8(error.what()));
    }
}

QCoro::Task<void> DomainService::DoGetAccount()
{
    // A copy, since a new login() may reset authToken_ during the request; the hand-over then
    // still uses the token the accounts were fetched with.
    const std::optional<TokenInfo> token = authToken_;
    if (!token || !token->accessToken)
        co_return;
    const QPointer<DomainService> guard(this);
    AccountsData data;
    try {
        data = co_await authHandler_.GetAccountsAsync(*token->accessToken);
    } catch (const std::exception &error) {
        Logger::service().error(QStringLiteral("DoGetAccount error: ") + QString::fromUtf8(error.what()));
        co_return;
    }
    if (!guard || !data.accounts)
        co_return;
    // An empty list clears the known account, an absent one leaves it alone; in both cases the
    // timer keeps polling.
    if (data.accounts->empty()) {
        accountInfo_.reset();
        co_return;
    }
    const AccountInfo account = data.accounts->front();
    accountInfo_ = account;
    // Cancelled before the hand-over, so no later tick starts a second one while the agent is
    // answering. The agent's verdict is not looked at, and a refusal does not resume the poll.
    cancelTimer(getLoginAccountTimer_);
    const AuthHandover handover = handoverOf(account, token->accessToken, token->refreshToken, token->domain);
    // A local reference keeps the manager available should the service be destroyed during the
    // wait.
    const std::shared_ptr<AuthManager> auth = auth_;
    co_await auth->doAuthFromLsp(handover);
}
